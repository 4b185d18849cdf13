#pragma once
// The checksum the test chat client writes for a pasted picture and the tests compute for the
// picture they expect: FNV-1a over the red, green and blue bytes of every pixel, row by row.

#include <cstdint>
#include <initializer_list>

namespace ql::test {

class PictureChecksum {
  public:
    void add(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        for (const std::uint8_t byte : {red, green, blue}) {
            m_hash ^= byte;
            m_hash *= 16777619u;
        }
    }
    std::uint32_t value() const { return m_hash; }

  private:
    std::uint32_t m_hash = 2166136261u;
};

} // namespace ql::test
