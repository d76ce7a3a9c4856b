/*
 * Hands each popup from the log's observer, a plain function with no object argument, to the live
 * capture through a global pointer.
 */
#include "popup-capture.h"

#include "log.h"

namespace {

std::mutex g_current_lock;
PopupCapture *g_current = nullptr;

} // namespace

PopupCapture::PopupCapture() {
    {
        std::lock_guard<std::mutex> guard(g_current_lock);
        g_current = this;
    }
    KVI_SetPopupObserver(Observe);
}

PopupCapture::~PopupCapture() {
    // The lock below waits for an Observe call still adding its text, so the capture isn't
    // destroyed under it.
    KVI_SetPopupObserver(nullptr);
    std::lock_guard<std::mutex> guard(g_current_lock);
    g_current = nullptr;
}

void PopupCapture::Observe(int level, const char *text) {
    (void)level;
    std::lock_guard<std::mutex> guard(g_current_lock);
    if (g_current == nullptr)
        return;
    std::lock_guard<std::mutex> texts_guard(g_current->lock_);
    g_current->texts_.push_back(text != nullptr ? text : "");
}

std::vector<std::string> PopupCapture::Texts() const {
    std::lock_guard<std::mutex> guard(lock_);
    return texts_;
}

std::string PopupCapture::Joined(const std::vector<std::string> &texts) {
    std::string joined;
    for (const std::string &text : texts) {
        joined += text;
        // "a\n" and "b" give "a\nb\n"; an empty text adds a blank line only when it comes first.
        if (joined.empty() || joined.back() != '\n')
            joined += "\n";
    }
    return joined;
}
