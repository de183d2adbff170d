#include "gradient/gradient_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <utility>

namespace {

constexpr std::array<std::string_view, 3> ModeNames = {"linear", "sin", "edge"};

// printf's "%.6g" of the float widened to double; to_chars does not follow the locale.
void AppendNumber(std::string& text, float value) {
    std::array<char, 32> digits;
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(),
                                       static_cast<double>(value), std::chars_format::general, 6);
    text.append(digits.data(), written.ptr);
}

}  // namespace

std::string GradientToText(const Gradient& gradient) {
    std::string text = "Gradient";
    for (const auto& [position, stop] : gradient) {
        text += " t ";
        AppendNumber(text, position);
        const auto mode = static_cast<int32_t>(stop.mode);
        if (mode >= 0 && mode < static_cast<int32_t>(ModeNames.size())) {
            text += ' ';
            text += ModeNames[static_cast<size_t>(mode)];
            text += ' ';
        }
        for (const auto& [name, channel] : {std::pair{" r ", stop.r}, std::pair{" g ", stop.g},
                                            std::pair{" b ", stop.b}, std::pair{" a ", stop.a}}) {
            text += name;
            AppendNumber(text, channel);
        }
    }
    return text;
}

namespace {

// The text with its NUL counted: the size the host must offer for it.
A_u_long PrintSize(const std::string& text) {
    if (text.size() >= std::numeric_limits<A_u_long>::max()) {
        throw A_Err{PF_Err_OUT_OF_MEMORY};
    }
    return static_cast<A_u_long>(text.size() + 1);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads words and decimal numbers from the text, never beyond its end.
class TextReader {
  public:
    explicit TextReader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return at_ == text_.size(); }

    // The next run of non-blank characters; none at the end of the text.
    std::optional<std::string_view> Word() {
        SkipBlanks();
        if (AtEnd()) {
            return std::nullopt;
        }
        const size_t start = at_;
        while (!AtEnd() && !IsBlank(text_[at_])) {
            ++at_;
        }
        return text_.substr(start, at_ - start);
    }

    // The next decimal number (sign, digits with an optional point, optional exponent) as the
    // nearest float; none, and nothing consumed, when the text holds no number here.
    std::optional<float> Number() {
        const size_t start = at_;
        SkipBlanks();
        std::optional<float> value = ReadNumber();
        if (!value) {
            at_ = start;
        }
        return value;
    }

  private:
    void SkipBlanks() {
        while (!AtEnd() && IsBlank(text_[at_])) {
            ++at_;
        }
    }
    bool Next(char c) {
        if (!AtEnd() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    size_t Digits() {
        const size_t start = at_;
        while (!AtEnd() && IsDigit(text_[at_])) {
            ++at_;
        }
        return at_ - start;
    }

    std::optional<float> ReadNumber() {
        const bool negative = Next('-');
        if (!negative) {
            Next('+');
        }
        const size_t mantissa = at_;
        const size_t int_digits = Digits();
        const size_t point = at_;
        const size_t frac_digits = Next('.') ? Digits() : 0;
        if (int_digits + frac_digits == 0) {
            return std::nullopt;
        }
        const size_t mantissa_end = at_;
        const int64_t exponent = ReadExponent();
        const char* first = text_.data() + mantissa;
        const char* last = text_.data() + at_;
        float value = 0.0f;
        const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
        if (end != last) {
            return std::nullopt;
        }
        if (error == std::errc::result_out_of_range) {
            // Too large rounds to infinity, too small to zero.
            value = LeadingDigitExponent(mantissa, point, mantissa_end, exponent) >= 0
                        ? std::numeric_limits<float>::infinity()
                        : 0.0f;
        } else if (error != std::errc{}) {
            return std::nullopt;
        }
        return negative ? -value : value;
    }

    // An exponent part is taken only when it has digits. Its value saturates far beyond any
    // digit count a 32-bit text size allows, so its sign and size stay right.
    static constexpr int64_t MaxExponent = 1000000000000;
    int64_t ReadExponent() {
        const size_t start = at_;
        if (!Next('e') && !Next('E')) {
            return 0;
        }
        const bool negative = Next('-');
        if (!negative) {
            Next('+');
        }
        int64_t exponent = 0;
        const size_t digits_start = at_;
        while (!AtEnd() && IsDigit(text_[at_])) {
            exponent = std::min<int64_t>(exponent * 10 + (text_[at_] - '0'), MaxExponent);
            ++at_;
        }
        if (at_ == digits_start) {
            at_ = start;
            return 0;
        }
        return negative ? -exponent : exponent;
    }

    // The decimal exponent of the first non-zero digit of the mantissa in [begin, end) whose
    // decimal point (or end of integer digits) is at `point`.
    int64_t LeadingDigitExponent(size_t begin, size_t point, size_t end, int64_t exponent) const {
        for (size_t i = begin; i < end; ++i) {
            if (text_[i] >= '1' && text_[i] <= '9') {
                const int64_t place = i < point ? static_cast<int64_t>(point - i) - 1
                                                : -static_cast<int64_t>(i - point);
                return place + exponent;
            }
        }
        return std::numeric_limits<int64_t>::min();
    }

    std::string_view text_;
    size_t at_ = 0;
};

struct ScannedStop {
    float position = 0.0f;
    GradientStop stop;
};

// One record: "t" position mode-name "r" r "g" g "b" b "a" a. Once a token cannot be read,
// the later ones are not read and count as empty words; only a missing alpha leaves the
// record whole (alpha then stays 1).
std::optional<ScannedStop> ReadRecord(TextReader& reader) {
    ScannedStop scanned;
    scanned.stop = GradientStop{GradientMode::sin, 0.0f, 0.0f, 0.0f, 1.0f};
    bool readable = true;
    auto word = [&]() -> std::string_view {
        std::optional<std::string_view> w = readable ? reader.Word() : std::nullopt;
        readable = w.has_value();
        return w.value_or(std::string_view{});
    };
    auto number = [&](float& out) {
        std::optional<float> n = readable ? reader.Number() : std::nullopt;
        readable = n.has_value();
        if (n) {
            out = *n;
        }
    };

    bool well_formed = word() == "t";
    number(scanned.position);
    const std::string_view mode_name = word();
    bool named = false;
    for (size_t m = 0; m < ModeNames.size(); ++m) {
        if (mode_name == ModeNames[m]) {
            scanned.stop.mode = static_cast<GradientMode>(m);
            named = true;
        }
    }
    well_formed = well_formed && named;
    for (const auto& [name, channel] :
         {std::pair{"r", &scanned.stop.r}, std::pair{"g", &scanned.stop.g},
          std::pair{"b", &scanned.stop.b}, std::pair{"a", &scanned.stop.a}}) {
        well_formed = word() == name && well_formed;
        number(*channel);
    }
    if (!well_formed) {
        return std::nullopt;
    }
    return scanned;
}

// The text up to `size` bytes or its first NUL, whichever comes first.
std::string_view BoundedText(const A_char* text, A_u_long size) {
    if (text == nullptr) {
        return {};
    }
    const void* nul = std::memchr(text, '\0', size);
    return {text, nul != nullptr ? static_cast<size_t>(static_cast<const A_char*>(nul) - text)
                                 : static_cast<size_t>(size)};
}

}  // namespace

PF_Err GradientPrintSize(PF_InData* in_data, PF_ArbitraryH arbH, A_u_long* print_sizePLu) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    LockedHandle lock(suites, arbH);
    *print_sizePLu = PrintSize(GradientToText(LockedGradient(lock)));
    return PF_Err_NONE;
}

PF_Err PrintGradient(PF_InData* in_data, PF_ArbitraryH arbH, A_u_long print_sizeLu,
                     A_char* print_bufferPC) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    LockedHandle lock(suites, arbH);
    const std::string text = GradientToText(LockedGradient(lock));
    if (print_bufferPC == nullptr || print_sizeLu != PrintSize(text)) {
        return PF_Err_UNRECOGNIZED_PARAM_TYPE;
    }
    std::memcpy(print_bufferPC, text.c_str(), text.size() + 1);
    return PF_Err_NONE;
}

PF_Err ScanGradient(PF_InData* in_data, const A_char* bufPC, A_u_long bytes_to_scanLu,
                    PF_ArbitraryH arbH) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    LockedHandle lock(suites, arbH);
    TextReader reader(BoundedText(bufPC, bytes_to_scanLu));
    if (reader.Word() != "Gradient") {
        return PF_Err_UNRECOGNIZED_PARAM_TYPE;
    }
    // The text replaces the value, so that printing and scanning back keeps the same stops.
    Gradient& gradient = LockedGradient(lock);
    gradient.clear();
    while (!reader.AtEnd()) {
        const std::optional<ScannedStop> scanned = ReadRecord(reader);
        if (!scanned) {
            return PF_Err_UNRECOGNIZED_PARAM_TYPE;
        }
        FindOrInsertStop(gradient, scanned->position) = scanned->stop;
    }
    return PF_Err_NONE;
}
