#include "morvax/mxString.h"

#include <locale>
#include <sstream>

namespace morvax {

std::string ToString(double value, int precision) {
    // A stream with the classic locale: the process locale must not turn the
    // decimal point into a comma.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    if (precision != 0) {
        out.setf(std::ios::fixed, std::ios::floatfield);
        out.precision(precision < 0 ? 0 : precision);
    }
    out << value;
    return out.str();
}

}  // namespace morvax
