#pragma once
// What a program with windows sets up around its Qt application.
#include <future>

namespace qv::platform {

// Before the Qt application exists: a private runtime folder when the session names none (Qt
// would make the same one and warn about it on every start), and quiet sound libraries.
void PrepareDesktopSession();

// Once it exists: Qt's own Japanese texts, so standard buttons read in Japanese beside the
// game's questions. Without the translations installed the buttons stay as Qt has them.
void InstallJapaneseTexts();

// Once it exists: the style Qt chose, but with its standard icons made once for the run, when
// first shown. Qt makes each afresh from its image files whenever one is asked for, and every
// game window asks for several as it is made.
void InstallIconCachingStyle();

// Once it exists: reads the system's list of fonts on a thread of its own while the program
// starts, instead of when its first text is laid out. The handle waits for the thread; hold it
// while the application lives.
std::future<void> PrepareFonts();

}  // namespace qv::platform
