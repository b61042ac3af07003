// Writing and reading "printer.dta" in the current directory.
#pragma once

#include <fstream>
#include <iterator>
#include <vector>

namespace screens_test {

using Bytes = std::vector<unsigned char>;

// Truncating keeps old bytes from trailing shorter content; the stream closes on return, so a
// following read sees everything.
inline void WriteFile(const Bytes& bytes) {
    std::ofstream out("printer.dta", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A missing file yields an empty vector, just like an empty one.
inline Bytes ReadFile() {
    std::ifstream in("printer.dta", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace screens_test
