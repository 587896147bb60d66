// A stored CREATE text edited where a schema change renames what it names. The statement writer gives a
// tree's text in one canonical spacing and letter case; a text another program stored keeps its own
// (comments, line breaks, keywords in lower case). Only the name tokens an edit changed are replaced, so
// that the rest of the text reads back byte for byte as its author wrote it.
#pragma once

#include <string>
#include <string_view>

namespace quorl::core {

// `stored` is the text as the schema row holds it; `before` and `after` are the statement writer's texts
// of its tree before and after the edit (ParsedStatement::write_tokens), whose tokens line up one for
// one. Gives `stored` with each token that differs between `before` and `after` replaced by its `after`
// form, the rest of it unchanged; gives `after` itself where the tokens of `stored` do not line up with
// those of `before` (a form the writer spells otherwise), or where the edit changed the token count.
std::string edited_stored_text(std::string_view stored, std::string_view before, std::string_view after);

}  // namespace quorl::core
