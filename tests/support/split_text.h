#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace test_support {

// The pieces of text between the separators (an empty piece where two meet; the whole text when there is none).
inline std::vector<std::string> SplitText(const std::string& text, const std::string& sep) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t next; (next = text.find(sep, at)) != std::string::npos; at = next + sep.size()) {
    out.push_back(text.substr(at, next - at));
  }
  out.push_back(text.substr(at));
  return out;
}

}  // namespace test_support
