#pragma once
// The battle view and the battle command window as the battle logic sees them. The windows in
// battle/windows implement these; the frame hands them out (MainFrame).
namespace qv {

class BattleViewDisplay {
public:
    virtual ~BattleViewDisplay() = default;
};

class BattleCommandDisplay {
public:
    virtual ~BattleCommandDisplay() = default;
};

}  // namespace qv
