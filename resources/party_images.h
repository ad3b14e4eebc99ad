#pragma once
// The party and parameter windows' pictures, drawn in code: the party tool bar's strip, the
// item and node pictures of the party tree and list, and the proficiency icons.
#include <QImage>

namespace qv::res {

inline constexpr int kBitmapPartyToolBar = 175;  // 13 x 13 cells, one per command
inline constexpr int kBitmapPartyImages = 227;   // kPartyImageWidth-wide cells, magenta is clear
inline constexpr int kPartyImageWidth = 18;
inline constexpr int kPartyImageCount = 28;
inline constexpr int kCursorSplitter = 219;
inline constexpr int kFirstSkillIcon = 141;  // 141..146 weapons, 147..151 magic
inline constexpr int kSkillIconCount = 11;

// The party window's strip: item pictures (an icon number n is cell n - 1), the member nodes
// (11 expanded, 12 collapsed; 17 and 18 in magic mode), the trash (14, 15) and spell group g
// (1 to 9) at 18 + g.
QImage DrawPartyImages();
// A command's 13 x 13 picture on the party tool bar.
QImage DrawPartyToolImage(int commandId);
// Icons 141 to 151: SWORD, AXE, SPEAR, HAMMER, ARROW, HAND, MARS, MERCURY, JUPITER, VENUS,
// SATURN; a null image for any other id.
QImage DrawSkillIcon(int id);

}  // namespace qv::res
