#pragma once
// The party and parameter windows' pictures, drawn in code: the party tool bar's strip and the
// proficiency icons. (The tree's and list's pictures are bitmap 227, game_resources.h.)
#include <QImage>

namespace qv::res {

inline constexpr int kBitmapPartyToolBar = 175;  // 13 x 13 cells, one per command
inline constexpr int kFirstSkillIcon = 141;  // 141..146 weapons, 147..151 magic
inline constexpr int kSkillIconCount = 11;

// A command's 13 x 13 picture on the party tool bar.
QImage DrawPartyToolImage(int commandId);
// Icons 141 to 151: SWORD, AXE, SPEAR, HAMMER, ARROW, HAND, MARS, MERCURY, JUPITER, VENUS,
// SATURN; a null image for any other id.
QImage DrawSkillIcon(int id);

}  // namespace qv::res
