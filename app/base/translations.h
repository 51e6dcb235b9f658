// The interface texts of every screen: one constant table of keys in seven languages.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

namespace valdora::base {

inline constexpr std::size_t kLanguageCount = 7;

// Language codes in the column order of a TranslationRow.
inline constexpr std::array<std::string_view, kLanguageCount> kLanguageCodes = {
    "tr", "en", "de", "es", "fr", "ru", "pt"};

// One key and its texts, in the order of kLanguageCodes. An empty text means "no text".
struct TranslationRow {
    std::string_view key;
    std::array<std::string_view, kLanguageCount> texts;
};

// Column of a language code in a TranslationRow, or nothing for a code outside the table.
[[nodiscard]] std::optional<std::size_t> languageColumn(std::string_view code);

// Read-only view of a set of rows with a key index built once.
class TranslationTable {
public:
    explicit TranslationTable(std::span<const TranslationRow> rows);

    // The application's table, built on first use.
    [[nodiscard]] static const TranslationTable& builtIn();

    [[nodiscard]] std::span<const TranslationRow> rows() const { return m_rows; }

    // The text of `key` in `lang`; nothing when the language or the key is unknown, or the
    // row has no text in that language.
    [[nodiscard]] std::optional<std::string_view> find(std::string_view lang,
                                                       std::string_view key) const;

private:
    std::span<const TranslationRow> m_rows;
    std::unordered_map<std::string_view, std::size_t> m_index;
};

}  // namespace valdora::base
