#pragma once
// Every data file of the game except saves and songs is read through here, by a relative
// path "FOLDER\member": from FOLDER.pak when that pack file exists, else from the plain file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qv {

struct PakFile;  // one open member slot or the plain-file record
using PakHandle = PakFile*;

void PakInit();
void PakFreeAll();
// mode "rb" or "rt"; null when the file is not there.
PakHandle PakOpen(std::string_view path, std::string_view mode);
void PakClose(PakHandle h);
// Returns the number of BYTES copied, not items.
size_t PakRead(void* dst, size_t itemSize, size_t itemCount, PakHandle h);
int PakSeek(PakHandle h, long offset, int whence);
long PakTell(PakHandle h);
char* PakGets(char* buf, int n, PakHandle h);
void PakRewind(PakHandle h);

// Opens, reads the whole file and closes it: the common case for loaders.
std::optional<std::vector<uint8_t>> PakReadWhole(std::string_view path);

}  // namespace qv
