#pragma once
// The movie window as the game logic's movie state sees it.
#include <string_view>

namespace qv {

class MovieDisplay {
public:
    virtual ~MovieDisplay() = default;
    // True once the movie started or the player gave up the disc.
    virtual bool Play(std::string_view path) = 0;
    virtual bool IsFinished() = 0;
    virtual void Stop() = 0;
};

// Without a movie window there is no movie: it counts as started and finished.
bool PlayMovieFile(std::string_view path);
bool IsMovieFinished();
void StopMovie();

}  // namespace qv
