#pragma once
// The collect book window as the game logic's book state sees it.
namespace qv {

class BookDisplay {
public:
    virtual ~BookDisplay() = default;
    virtual void Open() = 0;
    // The player asked to close the book.
    virtual bool CloseRequested() = 0;
    virtual void Close() = 0;
};

// Without a book window the book opens and is closed at once.
void OpenCollectBook();
bool CollectBookCloseRequested();
void CloseCollectBook();

}  // namespace qv
