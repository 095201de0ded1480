// make_font SOURCE OUTPUT: turns the glyph font's text source into font.dat.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "font_source.hpp"

// Reads and encodes the whole source before opening any output, so a source that EncodeFontSource
// rejects leaves an existing font.dat untouched; every failure prints to stderr and returns 1.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_font SOURCE OUTPUT\n";
        return 1;
    }
    const std::string source = argv[1];
    const std::string output = argv[2];

    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::cerr << "make_font: cannot read " << source << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    // The extra parentheses around the first iterator keep this from parsing as a function
    // declaration. Stream-buffer iterators skip no whitespace, so the blanks and newlines that the
    // encoder splits on survive.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        std::cerr << "make_font: cannot read " << source << ": " << std::strerror(errno) << "\n";
        return 1;
    }

    const kivo::font_source::Encoded font = kivo::font_source::EncodeFontSource(text, source);
    if (!font.error.empty()) {
        std::cerr << "make_font: " << font.error << "\n";
        return 1;
    }

    // Written beside the target and renamed over it, so that a failed run
    // never leaves a short font.dat behind.
    const std::string partial = output + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(font.bytes.data()), static_cast<std::streamsize>(font.bytes.size()));
        // Closing before the test flushes buffered bytes, so a write that fails only then, as on a
        // full disk, is caught before the rename.
        out.close();
        if (!out) {
            std::cerr << "make_font: cannot write " << partial << ": " << std::strerror(errno) << "\n";
            std::remove(partial.c_str());
            return 1;
        }
    }
    // Both names lie in the same directory, so the rename need not cross file systems.
    if (std::rename(partial.c_str(), output.c_str()) != 0) {
        std::cerr << "make_font: cannot write " << output << ": " << std::strerror(errno) << "\n";
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}
