// The playlist: entries (an audio path and a subtitle field each), the rows
// the playlist box shows, the highlighted row and the entry last started.
// Entry n (from 1) is row n - 1; a row's text is made from its path when
// asked for, so that a list of thousands of lessons keeps each name once.
#pragma once

#include <string>
#include <vector>

namespace vorlan {

class Playlist {
  public:
    int Count() const { return static_cast<int>(paths_.size()); }

    // Entry n, numbered from 1; out-of-range numbers give empty text.
    const std::string& Path(int n) const;
    const std::string& Lyric(int n) const;
    // True when an entry has exactly this path.
    bool Contains(const std::string& path) const;
    // Row r, numbered from 0: the part of the path after its last "/".
    std::string RowText(int row) const;
    // What the playlist box shows for each row: the row text, and when other
    // rows have the same text, also the name of the entry's folder
    // ("lesson1.mp3 — NCE1"), so that the two can be told apart.
    std::vector<std::string> ShownRows() const;

    void Add(std::string path, std::string lyric);
    // Removes entry n (from 1); nothing when out of range. The highlight is
    // kept on the same row number, clamped to the rows left.
    void Remove(int n);
    void Clear();

    // The highlighted row, -1 for none. Setting it is clamped like a list
    // box: above the last row it stays on the last row, below -1 it is -1.
    int SelectedRow() const { return selectedRow_; }
    void SetSelectedRow(int row);

    // The number of the entry last started, 0 for none.
    int playingEntry = 0;

  private:
    std::vector<std::string> paths_;
    std::vector<std::string> lyrics_;
    int selectedRow_ = -1;
};

}  // namespace vorlan
