/*
 * Adds the generated character files under CHR, then the render tables under data, where a table
 * already present keeps its earlier bytes.
 */
#include "tools/gamedata/model_build.h"

#include "tools/gamedata/model_shapes.h"

namespace qv::gamedata {

bool BuildCharacterModels(GameBuild& build, std::string* error) {
    for (auto& [name, bytes] : SampleCharacterFiles()) build.Add("CHR", name, std::move(bytes));
    auto& data = build.folders["data"];
    for (auto& [name, bytes] : ModelTableFiles())
        if (!data.count(name)) build.Add("data", name, std::move(bytes));
    (void)error;
    return true;
}

}  // namespace qv::gamedata
