/*
 * Shows the save slots as lines of text in a modal dialog and returns the number of the one
 * picked. SelectSlot keeps the mode and texts, has OnInitDialog fill the list through LineFor,
 * then blocks in exec() until OnOK or OnCancel sets chosen_ and calls done(). The slot number is
 * not stored beside a line: OnOK parses it back from the front of the text, so both line formats
 * must go on starting with it.
 */
#include "frame/save_slot_dlg.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdio>
#include <string>

#include "engine/lists.h"
#include "engine/text_lines.h"
#include "field/save.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/sjis.h"

namespace qv {

namespace {

// One line per slot, in Shift-JIS bytes so the columns line up under the heading.
constexpr const char* kLineFormat = "%2d %-8s %2d %-16s %2d/%02d %2d:%02d";
constexpr const char* kEmptyLine = "%2d --------";
constexpr const char* kHeading = "No.リーダー Lv.セーブポイント   日付  時間";
constexpr const char* kCancelText = "ｷｬﾝｾﾙ";
constexpr std::string_view kOverwrite = "上書きしますか？";
// A place name longer than 16 bytes is cut at 12 and gets the 4 bytes "... " added, 12 + 4 = 16,
// so the date column does not shift.
constexpr size_t kPlaceWidth = 16;
constexpr size_t kPlaceCut = 12;
// Dialog units of the template.
constexpr int kWidthUnits = 230;
constexpr int kHeightUnits = 132;

QString Utf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QString FromSjis(const std::string& s) { return Utf8(platform::SjisToUtf8Lossy(s.c_str())); }

// Asks only whether the slot's file is found, not whether its header can be read, so a slot listed
// as empty can still hold a file.
bool SlotHoldsFile(int slot) {
    return platform::ResolveGamePath(SaveFileName(slot)).has_value();
}

}  // namespace

CSaveSlotDlg::CSaveSlotDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CSaveSlotDlg"));
    QFont font(QStringLiteral("VL Gothic"), 10);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    setFont(font);

    heading_ = new QLabel(Utf8(kHeading), this);
    // The object name is the control id in decimal; DoDataExchange finds the control by it.
    heading_->setObjectName(QString::number(kIdHeading));
    list_ = new QListWidget(this);
    list_->setObjectName(QString::number(kIdList));
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("1"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(Utf8(kCancelText), this);
    cancel_->setObjectName(QStringLiteral("2"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);

    // Dialog units: a quarter of the average character width, an eighth of the line height.
    QFontMetrics m(font);
    const int charWidth = std::max(1, m.averageCharWidth());
    // Multiplying before dividing loses less than a pixel: a character width of 7 gives 230 x 7 /
    // 4 = 402.
    resize(kWidthUnits * charWidth / 4, kHeightUnits * m.height() / 8);

    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
}

void CSaveSlotDlg::DoDataExchange() {
    heading_ = findChild<QLabel*>(QString::number(kIdHeading));
    list_ = findChild<QListWidget*>(QString::number(kIdList));
}

int CSaveSlotDlg::SelectSlot(int mode, std::string_view caption, std::string_view okText,
                             std::string_view cancelText) {
    mode_ = mode;
    caption_ = Utf8(caption);
    okText_ = Utf8(okText);
    cancelText_ = Utf8(cancelText);
    chosen_ = -1;
    OnInitDialog();
    return exec() == QDialog::Accepted ? chosen_ : -1;
}

// Empty text tells OnInitDialog to leave the slot out, which happens only when loading. The
// padding in the format counts bytes: a full-width character is 2 bytes in Shift-JIS and 2 columns
// wide but 3 bytes in UTF-8, so the conversion waits until the line is complete.
QString CSaveSlotDlg::LineFor(int slot) const {
    auto header = ReadSaveHeader(slot);
    char line[160];
    if (!header) {
        if (mode_ == 0) return {};
        std::snprintf(line, sizeof line, kEmptyLine, slot);
        return FromSjis(line);
    }
    std::string place(MapNameList.Name(header->mapIndex));
    if (place.size() > kPlaceWidth) place = std::string(CutSjis(place, kPlaceCut)) + "... ";
    const std::string leader(UserNameList.Name(header->leaderId));
    // Only the list names come from files, and only as arguments.
    std::snprintf(line, sizeof line, kLineFormat, slot, leader.c_str(), header->leaderLevel,
                  place.c_str(), header->month, header->day, header->hour, header->minute);
    return FromSjis(line);
}

void CSaveSlotDlg::OnInitDialog() {
    DoDataExchange();
    ok_->setText(okText_);
    cancel_->setText(cancelText_);
    list_->setFont(font());
    heading_->setFont(font());
    list_->clear();
    for (int slot = 0; slot < kSaveSlotCount; ++slot) {
        QString line = LineFor(slot);
        if (line.isEmpty()) continue;
        auto* item = new QListWidgetItem(line, list_);
        // When loading, SaveSlot may have no line, and then nothing is preselected.
        if (slot == SaveSlot) list_->setCurrentItem(item);
    }
    setWindowTitle(caption_);
    // Centred over the owner, or on the screen without one.
    const QRect over = parentWidget() ? parentWidget()->frameGeometry()
                                      : (screen() ? screen()->availableGeometry() : QRect());
    if (over.isValid()) move(over.center() - rect().center());
}

// Enter and double clicks end here too. It closes with done(), because accept() is overridden to
// call this method and would recurse.
void CSaveSlotDlg::OnOK() {
    QListWidgetItem* item = list_->currentItem();
    // Qt keeps current and selected apart: a list can have a current item that is not selected.
    if (!item || !item->isSelected()) return;
    int slot = -1;
    // %d skips the padding blank, so " 7 --------" gives 7.
    if (std::sscanf(item->text().toUtf8().constData(), "%d", &slot) != 1) return;
    if (slot < 0 || slot >= kSaveSlotCount) return;
    // Any file in the slot is the player's: a save one byte too long still loads.
    if (mode_ != 0 && SlotHoldsFile(slot) &&
        platform::MessageBox(this, kOverwrite, platform::kDefaultCaption,
                             platform::Buttons::OkCancel) != platform::Answer::Ok)
        return;
    chosen_ = slot;
    done(QDialog::Accepted);
}

// Escape and the window's close button also arrive here, through reject().
void CSaveSlotDlg::OnCancel() {
    chosen_ = -1;
    done(QDialog::Rejected);
}

}  // namespace qv
