/*
 * Keeps the entries in two vectors, paths_ and lyrics_, where the same index belongs to the same
 * entry, so Add, Remove and Clear change both together. Lookups go through At, which turns a bad
 * index into empty text. Changes to the list or the highlight keep selectedRow_ between -1 and the
 * last row.
 */
#include "core/playlist/Playlist.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace vorlan {

namespace {
// The static string lets a reference be returned even when no element exists, for example for
// entry 0, which arrives as index -1.
const std::string& At(const std::vector<std::string>& list, int index) {
    static const std::string empty;
    return index >= 0 && index < static_cast<int>(list.size()) ? list[index] : empty;
}

// The part of `path` after its last "/": the row a path is shown as.
std::string_view NameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}
}  // namespace

const std::string& Playlist::Path(int n) const {
    return At(paths_, n - 1);
}
bool Playlist::Contains(const std::string& path) const {
    return std::find(paths_.begin(), paths_.end(), path) != paths_.end();
}

const std::string& Playlist::Lyric(int n) const {
    return At(lyrics_, n - 1);
}
std::string Playlist::RowText(int row) const {
    return std::string(NameOf(At(paths_, row)));
}

std::vector<std::string> Playlist::ShownRows() const {
    // The keys are views into paths_, so paths_ must not change while this map is in use.
    std::unordered_map<std::string_view, int> sameText;
    for (const std::string& path : paths_) {
        ++sameText[NameOf(path)];
    }
    std::vector<std::string> shown;
    shown.reserve(paths_.size());
    for (const std::string& path : paths_) {
        shown.emplace_back(NameOf(path));
    }
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        if (sameText[NameOf(paths_[i])] < 2) {
            continue;
        }
        const std::string& path = paths_[i];
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0) {
            continue;  // no folder to name, or the root
        }
        // For "/a/NCE1/lesson1.mp3" slash is 7 and folderStart 2, so the four characters from 3
        // give "NCE1". The check above also keeps slash - 1 from wrapping round.
        const std::size_t folderStart = path.rfind('/', slash - 1);
        const std::size_t begin = folderStart == std::string::npos ? 0 : folderStart + 1;
        shown[i] += " — " + path.substr(begin, slash - begin);
    }
    return shown;
}

void Playlist::Add(std::string path, std::string lyric) {
    paths_.push_back(std::move(path));
    lyrics_.push_back(std::move(lyric));
}

void Playlist::Remove(int n) {
    if (n < 1 || n > Count()) {
        return;
    }
    paths_.erase(paths_.begin() + (n - 1));
    lyrics_.erase(lyrics_.begin() + (n - 1));
    // With row 4 of five highlighted, a removal leaves row 3; removing the only entry gives -1.
    selectedRow_ = std::min(selectedRow_, Count() - 1);
}

void Playlist::Clear() {
    paths_.clear();
    lyrics_.clear();
    selectedRow_ = -1;
}

void Playlist::SetSelectedRow(int row) {
    if (row < -1) {
        row = -1;
    }
    selectedRow_ = std::min(row, Count() - 1);
}

}  // namespace vorlan
