/*
 * Installs itself as the message-box shower on construction and puts back the one it replaced on
 * destruction, so two that overlap must be destroyed in reverse order.
 */
#pragma once
// A message-box shower for tests: records each box and answers as told.

#include "host/message_box/message_box.hpp"

#include <string>
#include <vector>

namespace varnel::test {

class RecordingShower final : public core::MessageBoxShower {
public:
    struct Box {
        std::string title;
        std::string text;
        unsigned flags = 0;
    };

    explicit RecordingShower(int answer = core::kButtonOk) : answer_(answer) {
        previous_ = core::setMessageBoxShower(this);
    }
    ~RecordingShower() override { core::setMessageBoxShower(previous_); }
    // A copy would never have been installed, yet its destructor would still put back the previous
    // shower.
    RecordingShower(const RecordingShower&) = delete;
    RecordingShower& operator=(const RecordingShower&) = delete;

    int show(const std::string& title, const std::string& text, unsigned flags) override {
        boxes.push_back({title, text, flags});
        return answer_;
    }

    std::vector<Box> boxes;

private:
    int answer_;
    core::MessageBoxShower* previous_ = nullptr;
};

} // namespace varnel::test
