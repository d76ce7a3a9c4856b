// Records every popup the program raises, whether or not developer mode shows it, through the
// log's popup observer: the texts a player in developer mode would have been shown, and the ones
// a run without it drops in silence. One capture at a time; popups may arrive from any thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

class PopupCapture {
  public:
    PopupCapture();
    ~PopupCapture();
    PopupCapture(const PopupCapture &) = delete;
    PopupCapture &operator=(const PopupCapture &) = delete;

    std::vector<std::string> Texts() const;
    // Captured texts, one a line, for a failure message; "" when there are none.
    static std::string Joined(const std::vector<std::string> &texts);

  private:
    static void Observe(int level, const char *text);

    mutable std::mutex lock_;
    std::vector<std::string> texts_;
};
