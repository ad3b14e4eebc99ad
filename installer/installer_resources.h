#pragma once
// The installer's dialog layouts, in dialog units, and the builder that makes Qt widgets of
// them. Controls are found again by their ids.
#include <QDialog>
#include <QWidget>
#include <map>
#include <span>
#include <string_view>

namespace qv::installer {

enum class ControlKind { Button, DefaultButton, Static, StaticRight, Edit, ReadOnlyEdit, ListBox,
                         ComboBox, Progress };

struct ControlTemplate {
    int id;  // -1 for statics nobody addresses
    ControlKind kind;
    const char* text;
    int x, y, w, h;
};

struct DialogTemplate {
    int id;
    const char* caption;
    int w, h;
    std::span<const ControlTemplate> controls;
};

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdDirEdit = 1007;
inline constexpr int kIdBrowse = 1003;
inline constexpr int kIdProgressBar = 1012;
inline constexpr int kIdProgressFile = 1013;
inline constexpr int kIdProgressPercent = 1014;
inline constexpr int kIdDriveCombo = 1000;
inline constexpr int kIdDirList = 1120;
inline constexpr int kIdDirName = 1152;

const DialogTemplate& DirDialogTemplate();       // dialog 130
const DialogTemplate& ProgressDialogTemplate();  // dialog 132
const DialogTemplate& BrowseDialogTemplate();    // dialog 1536

// Lays the controls out on the dialog; returns them by id.
std::map<int, QWidget*> BuildDialog(QDialog& dialog, const DialogTemplate& t);

}  // namespace qv::installer
