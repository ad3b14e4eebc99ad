#pragma once
// The collect book's pictures of the sample game.
#include <string>

namespace qv::gamedata {

struct GameBuild;
// FACE\BOOK_00..09.BMP (the pages) and FACE\COIN_00..09.BMP (each page's coins).
bool BuildBookPictures(GameBuild& build, std::string* error);

}  // namespace qv::gamedata
