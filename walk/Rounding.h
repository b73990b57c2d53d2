#pragma once
// Integer division rounded to the nearest whole number, a tie going to the even one: no
// binary floating point, so exact halves stay exact.

namespace vz {

// a >= 0, b > 0.
template <typename Int>
constexpr Int DivideRoundedHalfEven(Int a, Int b) {
    Int quotient = a / b;
    const Int twiceRest = a % b * 2;
    if (twiceRest > b || (twiceRest == b && quotient % 2 != 0)) ++quotient;
    return quotient;
}

}  // namespace vz
