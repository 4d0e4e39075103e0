#pragma once
// Regular expressions over GBK text. Boost reads an expression and a text byte by byte; written in GBK, a
// character's second byte would be read as syntax ("|", "\", "[") or folded as a letter, and "." or a negated
// class would take half a character. Every expression the program runs is compiled here, so that it matches
// whole characters:
// - a two-byte character matches exactly itself, case-folding never touches its second byte, and a quantifier
//   after it repeats the whole character;
// - a class holding characters matches whole characters; a byte from 0x81 to 0xFE named in a class (such as
//   [\x80-\xff]) stands for every character with that first byte;
// - ".", negated classes and negated escapes (\D \W \S \H \V) take a whole two-byte character.
// Only non-capturing groups are added, so groups keep their numbers. An expression without two-byte
// characters whose "." and negated classes can only end where the next byte of the expression could never be
// a second byte ("[^<]+</a>", "(.*?)\"") reaches the engine unchanged: there the two readings agree.
//
// Searches must start at character starts and drop a hit that starts or ends inside a character (possible
// only in text that is not well-formed GBK); see IsCharStart in gbk_text.h.

#include <optional>
#include <string>
#include <string_view>

#include <boost/regex.hpp>

namespace qw {

// The expression as it is handed to the engine.
std::string GbkRegexSource(std::string_view pattern);

// The expression compiled in Perl syntax, case-insensitive, with the classic locale (folding and classes
// touch ASCII only, whatever the process locale). Nothing when it does not compile; then *error holds the
// engine's message about the expression as written.
std::optional<boost::regex> CompileGbkRegex(std::string_view pattern, std::string* error = nullptr);

}  // namespace qw
