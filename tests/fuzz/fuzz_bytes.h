#pragma once
// The fuzzer's input as a stream of values; once it runs dry every value is 0.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace fuzz {

class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}

    bool empty() const { return left_ == 0; }
    void fill(void* to, std::size_t n) {
        const std::size_t k = std::min(n, left_);
        if (k) std::memcpy(to, data_, k);
        std::memset(static_cast<char*>(to) + k, 0, n - k);
        data_ += k;
        left_ -= k;
    }
    template <typename T>
    T take() {
        T value;
        fill(&value, sizeof value);
        return value;
    }
    std::uint8_t byte() { return take<std::uint8_t>(); }
    // A text of up to `longest` bytes, its length first.
    std::string text(std::size_t longest = 32) {
        std::string s(std::min<std::size_t>(byte(), longest), '\0');
        fill(s.data(), s.size());
        return s;
    }

  private:
    const std::uint8_t* data_;
    std::size_t left_;
};

}  // namespace fuzz
