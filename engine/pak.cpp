// Placeholder until the pack-file layer lands: nothing opens.
#include "engine/pak.h"

namespace qv {

void PakInit() {}
void PakFreeAll() {}
PakHandle PakOpen(std::string_view, std::string_view) { return nullptr; }
void PakClose(PakHandle) {}
size_t PakRead(void*, size_t, size_t, PakHandle) { return 0; }
int PakSeek(PakHandle, long, int) { return 0; }
long PakTell(PakHandle) { return 0; }
char* PakGets(char*, int, PakHandle) { return nullptr; }
void PakRewind(PakHandle) {}
std::optional<std::vector<uint8_t>> PakReadWhole(std::string_view) { return std::nullopt; }

}  // namespace qv
