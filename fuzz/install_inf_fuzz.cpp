// The install.inf reader over arbitrary bytes: line 1, line 2, the header and the file list,
// read in sequence as the installer reads them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "installer/install_inf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qv::installer;
    InstallInf inf(std::string_view(reinterpret_cast<const char*>(data), size));
    if (auto l1 = inf.ReadLine(kShortLineRoom)) {
        if (LineHasKey(*l1, "iniFileName")) IsPlainFileName(SecondWord(*l1));
    }
    if (auto l2 = inf.ReadLine(kLongLineRoom)) SecondWord(*l2);
    auto header = ReadInstallHeader(inf);
    const int wanted = header ? header->fileCount : 1000;
    for (int files = 0, lines = 0; files < wanted && lines < 100000; ++lines) {
        auto line = ReadFileListLine(inf);
        if (!line) break;
        if (!line->isFolder) ++files;
    }
    return 0;
}
