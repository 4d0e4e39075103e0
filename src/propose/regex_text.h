#pragma once
// Page text written into a regular expression so that it matches itself only.

#include <string>
#include <string_view>

namespace qw::propose {

// GBK text as a literal of a Perl expression. Two-byte characters are written as they are: the expressions
// are compiled as GBK (text/gbk_regex.h), which reads a character's second byte as part of it, never as a
// sign.
std::string RegexLiteral(std::string_view gbk);

}  // namespace qw::propose
