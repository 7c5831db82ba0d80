#pragma once
// A plant sink that keeps what it was given, for the panel's publication in tests.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plant/publisher.h"

namespace testing_support {

struct SentMessage {
    std::string topic, payload;
    bool retain;
};

struct SentMessages {
    std::mutex mutex;
    std::vector<SentMessage> messages;
    std::vector<SentMessage> taken() {
        std::lock_guard lock(mutex);
        return messages;
    }
};

class RecordingSink final : public plant::Sink {
  public:
    explicit RecordingSink(std::shared_ptr<SentMessages> sent) : sent_(std::move(sent)) {}
    std::string ready(bool& anew) override {
        anew = !connected_;
        connected_ = true;
        return {};
    }
    bool publish(const std::string& topic, const std::string& payload, bool retain) override {
        std::lock_guard lock(sent_->mutex);
        sent_->messages.push_back({topic, payload, retain});
        return true;
    }
    void stop(int) override {}
    // The broker went away and took the connection again (its retained messages may be gone).
    void reconnect() { connected_ = false; }

  private:
    std::shared_ptr<SentMessages> sent_;
    std::atomic<bool> connected_{false};
};

}  // namespace testing_support
