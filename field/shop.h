#pragma once
// How "CallShop" reaches the shop window (MainFrame hands the display out). Without one
// (tests, before the shop is built) nothing opens and nothing waits.
#include <cstdint>
#include <span>

namespace qv {

class ShopDisplay {
public:
    virtual ~ShopDisplay() = default;
    // Zero-terminated Shift-JIS texts, a price rate in tenths and the ids on sale.
    virtual void OpenShop(const char* greeting, const char* farewell, const char* afterBuy,
                          const char* afterSell, int rate, std::span<const uint16_t> ids) = 0;
};

void OpenShop(const char* greeting, const char* farewell, const char* afterBuy,
              const char* afterSell, int rate, std::span<const uint16_t> ids);

}  // namespace qv
