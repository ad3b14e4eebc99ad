/*
 * Passes messages, answer choices and shop openings from the game logic on to the window objects
 * held in global pointers, and drops a call when its display or one of its texts is null.
 */
#include "field/message_display.h"

namespace qv {

void ShowMessage(const char* sjisText) {
    if (gMessageDisplay && sjisText) gMessageDisplay->ShowMessage(sjisText);
}

void ShowChoice(const char* first, const char* second) {
    if (gMessageDisplay && first && second) gMessageDisplay->ShowChoice(first, second);
}

}  // namespace qv

#include "field/shop.h"

namespace qv {

void OpenShop(const char* greeting, const char* farewell, const char* afterBuy,
              const char* afterSell, int rate, std::span<const uint16_t> ids) {
    if (gShopDisplay && greeting && farewell && afterBuy && afterSell)
        gShopDisplay->OpenShop(greeting, farewell, afterBuy, afterSell, rate, ids);
}

}  // namespace qv
