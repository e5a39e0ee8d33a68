// Fills the conversion options into the manual page and the bash completion
// as they are built: fill_option_lists INPUT OUTPUT.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "conversion/setting_option_lists.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: fill_option_lists INPUT OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::ofstream out(argv[2], std::ios::binary);
    out << chirpomat::fillOptionLists(text);
    out.close();
    if (!in || !out) {
        std::cerr << "fill_option_lists: cannot read " << argv[1] << " or write " << argv[2]
                  << '\n';
        return 1;
    }
    return 0;
}
