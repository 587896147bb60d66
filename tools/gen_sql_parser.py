#!/usr/bin/env python3
"""LALR(1) table generator for the SQL grammar.

Reads the grammar file (rules with their C++ actions and the precedence declarations) and the token
numbering from the token kind list (token_kind_list.hpp), builds the LALR(1) automaton, resolves conflicts
by precedence (an unresolved shift/reduce conflict shifts, a reduce/reduce conflict takes the lower-numbered
rule), and writes one C++ source with the compressed tables and the rule actions in the form the driver expects:

  action codes   0..MAX_SHIFT                 shift to state
                 MIN_SHIFTREDUCE + rule       shift, then reduce by rule
                 ERROR, ACCEPT, NO_ACTION
                 MIN_REDUCE + rule            reduce by rule

States whose only action is one reduce are folded into shift-reduce codes (and into reduce codes as
gotos). Terminal rows and goto rows are packed into one action/lookahead array.

Usage: gen_sql_parser.py GRAMMAR TOKEN_LIST OUT_CPP
"""
import re
import sys
from collections import defaultdict


def die(msg):
    sys.stderr.write("gen_sql_parser: %s\n" % msg)
    sys.exit(1)


def read_tokens(path):
    """Terminal numbers from the rows of the token kind list: the row order is the numbering."""
    src = open(path, encoding="utf-8").read()
    body = src[src.index("#define QUORL_TOKEN_KINDS(X)"):]
    body = body[:body.index("\n\n")]
    tokens = {}
    for number, name in enumerate(re.findall(r"X\(([A-Z_]+),", body)):
        tokens[name.rstrip("_")] = number
    if len(tokens) != len(re.findall(r"X\(", body)):
        die("token kind list names a kind twice")
    return tokens


class Rule:
    def __init__(self, number, lhs, rhs, prec, action, line):
        self.number, self.lhs, self.rhs, self.prec, self.action, self.line = number, lhs, rhs, prec, action, line


def read_grammar(path, tokens):
    prec = {}  # terminal -> (level, assoc)
    expect = 0  # conflicts that precedence leaves to the default resolution
    level = 0
    rules = []
    start = None
    lines = open(path, encoding="utf-8").read().split("\n")
    i = 0
    rule_re = re.compile(r"^(\d+)\s+([a-z_]+)\s*::=\s*(.*?)\s*(\[([A-Z_]+)\])?\s*$")
    while i < len(lines):
        line = lines[i]
        s = line.strip()
        i += 1
        if not s or s.startswith("#"):
            continue
        if s.startswith("%left") or s.startswith("%right") or s.startswith("%nonassoc"):
            kw, *names = s.split()
            level += 1
            for n in names:
                if n not in tokens:
                    die("unknown token %s in %s" % (n, kw))
                prec[tokens[n]] = (level, kw[1:])
            continue
        if s.startswith("%start"):
            start = s.split()[1]
            continue
        if s.startswith("%expect"):
            expect = int(s.split()[1])
            continue
        m = rule_re.match(s)
        if not m:
            die("line %d: cannot read %r" % (i, s))
        number, lhs, rhs_text, _, prec_tok = m.groups()
        rhs = []
        for word in rhs_text.split():
            if word[0].isupper():
                alts = word.split("|")
                for a in alts:
                    if a not in tokens:
                        die("line %d: unknown token %s" % (i, a))
                rhs.append(tuple(tokens[a] for a in alts))
            else:
                rhs.append(word)
        action = None
        if i < len(lines) and lines[i].startswith("{"):
            body = []
            while True:
                if i >= len(lines):
                    die("unterminated action of rule %s" % number)
                body.append(lines[i])
                i += 1
                if body[-1].rstrip().endswith("}") and (body[-1].startswith("}") or len(body) == 1):
                    break
            action = "\n".join(body)
        rule_prec = None
        if prec_tok:
            if tokens.get(prec_tok) not in prec:
                die("rule %s: %s has no precedence" % (number, prec_tok))
            rule_prec = prec[tokens[prec_tok]][0]
        rules.append(Rule(int(number), lhs, rhs, rule_prec, action, i))
    rules.sort(key=lambda r: r.number)
    if [r.number for r in rules] != list(range(len(rules))):
        die("rule numbers must run from 0 without gaps")
    return rules, prec, start, expect


def build(rules, tokens, prec, start):
    nterm = len(tokens)
    nonterminals = []
    for r in rules:
        if r.lhs not in nonterminals:
            nonterminals.append(r.lhs)
    # The start symbol comes first among the nonterminals.
    nonterminals.remove(start)
    nonterminals.insert(0, start)
    nt_index = {n: nterm + k for k, n in enumerate(nonterminals)}
    for r in rules:
        for sym in r.rhs:
            if isinstance(sym, str) and sym not in nt_index:
                die("rule %d: %s is never defined" % (r.number, sym))
    by_lhs = defaultdict(list)
    for r in rules:
        by_lhs[r.lhs].append(r.number)

    # Nullable and FIRST sets (FIRST as bitmasks over terminals).
    nullable = set()
    first = {n: 0 for n in nonterminals}
    changed = True
    while changed:
        changed = False
        for r in rules:
            f = first[r.lhs]
            all_null = True
            for sym in r.rhs:
                if isinstance(sym, str):
                    f |= first[sym]
                    if sym not in nullable:
                        all_null = False
                        break
                else:
                    for t in sym:
                        f |= 1 << t
                    all_null = False
                    break
            if f != first[r.lhs]:
                first[r.lhs] = f
                changed = True
            if all_null and r.lhs not in nullable:
                nullable.add(r.lhs)
                changed = True

    def first_of_seq(seq, la):
        f = 0
        for sym in seq:
            if isinstance(sym, str):
                f |= first[sym]
                if sym not in nullable:
                    return f
            else:
                for t in sym:
                    f |= 1 << t
                return f
        return f | la

    # LR(0) automaton. Item = (rule, dot); rule -1 is the augmented start rule.
    aug_rhs = [start]

    def rhs_of(rule):
        return aug_rhs if rule < 0 else rules[rule].rhs

    def closure0(kernel):
        items = list(kernel)
        seen = set(kernel)
        k = 0
        while k < len(items):
            rule, dot = items[k]
            k += 1
            rhs = rhs_of(rule)
            if dot < len(rhs) and isinstance(rhs[dot], str):
                for rn in by_lhs[rhs[dot]]:
                    it = (rn, 0)
                    if it not in seen:
                        seen.add(it)
                        items.append(it)
        return items

    states = [tuple([(-1, 0)])]
    state_index = {states[0]: 0}
    transitions = []  # per state: symbol (terminal int or nonterminal name) -> target state
    k = 0
    while k < len(states):
        items = closure0(states[k])
        moves = defaultdict(list)
        for rule, dot in items:
            rhs = rhs_of(rule)
            if dot < len(rhs):
                sym = rhs[dot]
                if isinstance(sym, str):
                    moves[sym].append((rule, dot + 1))
                else:
                    for t in sym:
                        moves[t].append((rule, dot + 1))
        trans = {}
        for sym, kern in moves.items():
            kern = tuple(sorted(set(kern)))
            if kern not in state_index:
                state_index[kern] = len(states)
                states.append(kern)
            trans[sym] = state_index[kern]
        transitions.append(trans)
        k += 1

    # LALR(1) lookaheads of kernel items, by propagation to a fixed point.
    la = [dict((it, 0) for it in st) for st in states]
    la[0][(-1, 0)] = 1 << 0  # END_OF_INPUT

    def closure1(s):
        items = {it: la[s][it] for it in states[s]}
        work = list(states[s])
        while work:
            it = work.pop()
            rule, dot = it
            rhs = rhs_of(rule)
            if dot < len(rhs) and isinstance(rhs[dot], str):
                f = first_of_seq(rhs[dot + 1:], items[it])
                for rn in by_lhs[rhs[dot]]:
                    ni = (rn, 0)
                    old = items.get(ni)
                    if old is None or (old | f) != old:
                        items[ni] = (old or 0) | f
                        work.append(ni)
        return items

    changed = True
    while changed:
        changed = False
        for s in range(len(states)):
            for (rule, dot), l in closure1(s).items():
                rhs = rhs_of(rule)
                if dot < len(rhs):
                    sym = rhs[dot]
                    targets = [transitions[s][sym]] if isinstance(sym, str) else [transitions[s][t] for t in sym]
                    for tgt in targets:
                        key = (rule, dot + 1)
                        if (la[tgt][key] | l) != la[tgt][key]:
                            la[tgt][key] |= l
                            changed = True

    # Actions per state and terminal, with conflict resolution.
    SHIFT, REDUCE, ACCEPT = "s", "r", "a"
    actions = []  # per state: terminal -> (kind, value)
    conflicts = []
    for s in range(len(states)):
        acts = {}
        for t, tgt in transitions[s].items():
            if isinstance(t, int):
                acts[t] = (SHIFT, tgt)
        for (rule, dot), l in closure1(s).items():
            rhs = rhs_of(rule)
            if dot != len(rhs):
                continue
            if rule < 0:
                acts[0] = (ACCEPT, 0)
                continue
            t = 0
            while l:
                if l & 1:
                    cur = acts.get(t)
                    if cur is None:
                        acts[t] = (REDUCE, rule)
                    elif cur[0] == REDUCE:
                        if cur[1] != rule:
                            # The rule of higher precedence wins; otherwise the lower-numbered one.
                            pa, pb = rules[cur[1]].prec, rules[rule].prec
                            if pa is not None and pb is not None and pa != pb:
                                acts[t] = (REDUCE, cur[1] if pa > pb else rule)
                            else:
                                conflicts.append("state %d: reduce/reduce on %d between rules %d and %d" % (s, t, cur[1], rule))
                                acts[t] = (REDUCE, min(cur[1], rule))
                    elif cur[0] == SHIFT:
                        rp = rules[rule].prec
                        tp = prec.get(t)
                        if rp is None or tp is None:
                            conflicts.append("state %d: shift/reduce on %d with rule %d (shift)" % (s, t, rule))
                        elif tp[0] < rp or (tp[0] == rp and tp[1] == "left"):
                            acts[t] = (REDUCE, rule)
                        elif tp[0] == rp and tp[1] == "nonassoc":
                            del acts[t]
                t += 1
                l >>= 1
        actions.append(acts)

    return {
        "nonterminals": nonterminals, "nt_index": nt_index, "states": states, "transitions": transitions,
        "actions": actions, "conflicts": conflicts,
    }


def compress(rules, tokens, g):
    nterm = len(tokens)
    states, transitions, actions = g["states"], g["transitions"], g["actions"]
    nt_index = g["nt_index"]
    nsym = nterm + len(g["nonterminals"])
    nrules = len(rules)
    any_token = tokens["ANY_TOKEN"]
    start_lhs = g["nonterminals"][0]

    # A state is folded when its only action is one reduce, whatever the lookahead.
    folded = {}
    for s in range(1, len(states)):
        gotos = [k for k in transitions[s] if isinstance(k, str)]
        acts = actions[s]
        if gotos or not acts:
            continue
        kinds = set(acts.values())
        if len(kinds) == 1:
            kind, val = next(iter(kinds))
            if kind == "r":
                folded[s] = val
    # The state reached from state 0 on the start symbol only accepts.
    accept_state = transitions[0][start_lhs]
    folded.pop(accept_state, None)

    kept = [s for s in range(len(states)) if s not in folded and s != accept_state]
    with_goto = [s for s in kept if any(isinstance(k, str) for k in transitions[s])]
    without_goto = [s for s in kept if s not in with_goto]
    order = [0] + [s for s in with_goto if s != 0] + without_goto
    number = {s: k for k, s in enumerate(order)}
    n_lr_states = len(states)
    MAX_SHIFT = len(order) - 1
    MIN_SHIFTREDUCE = n_lr_states
    ERROR = MIN_SHIFTREDUCE + nrules
    ACCEPT = ERROR + 1
    NO_ACTION = ACCEPT + 1
    MIN_REDUCE = NO_ACTION + 1
    REDUCE_COUNT = len([0] + [s for s in with_goto if s != 0]) - 1

    def code_for_shift(tgt):
        if tgt in folded:
            return MIN_SHIFTREDUCE + folded[tgt]
        return number[tgt]

    def code_for_goto(tgt):
        if tgt == accept_state:
            return ACCEPT
        if tgt in folded:
            return MIN_REDUCE + folded[tgt]
        return number[tgt]

    rows = []
    defaults = []
    for s in order:
        acts = actions[s]
        uses_wildcard = any_token in acts
        counts = defaultdict(list)
        for t, (kind, val) in acts.items():
            if kind == "r" and rules[val].lhs != start_lhs:
                counts[val].append(t)
        default = ERROR
        best = None
        if counts and not uses_wildcard:
            best = max(counts, key=lambda r: (len(counts[r]), -min(counts[r]), -r))
            default = MIN_REDUCE + best
        row = []
        for t, (kind, val) in sorted(acts.items()):
            if kind == "r":
                if val == best:
                    continue
                row.append((t, MIN_REDUCE + val))
            elif kind == "s":
                row.append((t, code_for_shift(val)))
            else:
                row.append((t, ACCEPT))
        rows.append(row)
        defaults.append(default)

    action = []
    lookahead = []
    used = set()

    def place(row, lo, distinct):
        o = lo
        while True:
            if distinct and o in used:
                o += 1
                continue
            ok = True
            for sym, _ in row:
                i = o + sym
                if i < len(lookahead) and lookahead[i] != nsym:
                    ok = False
                    break
            if ok:
                break
            o += 1
        for sym, code in row:
            i = o + sym
            while len(lookahead) <= i:
                lookahead.append(nsym)
                action.append(NO_ACTION)
            lookahead[i] = sym
            action[i] = code
        return o

    shift_ofst = []
    for row in rows:
        o = place(row, 0, True)
        used.add(o)
        shift_ofst.append(o)
    reduce_ofst = []
    for s in order[:REDUCE_COUNT + 1]:
        row = sorted((nt_index[k], code_for_goto(v)) for k, v in transitions[s].items() if isinstance(k, str))
        lo = -min(sym for sym, _ in row)
        reduce_ofst.append(place(row, lo, False))
    acttab_count = len(action)
    lookahead += [nsym] * nterm
    # Every shift offset plus any terminal must stay inside the lookahead table.
    while max(shift_ofst) + nterm > len(lookahead):
        lookahead.append(nsym)
    return {
        "action": action, "lookahead": lookahead, "shift_ofst": shift_ofst, "reduce_ofst": reduce_ofst,
        "default": defaults, "MAX_SHIFT": MAX_SHIFT, "MIN_SHIFTREDUCE": MIN_SHIFTREDUCE, "ERROR": ERROR,
        "ACCEPT": ACCEPT, "NO_ACTION": NO_ACTION, "MIN_REDUCE": MIN_REDUCE, "REDUCE_COUNT": REDUCE_COUNT,
        "NSYMBOL": nsym, "NSTATE": n_lr_states, "ACTTAB_COUNT": acttab_count,
    }


def c_array(name, ctype, values, per_line=16):
    out = ["const %s %s[%d] = {" % (ctype, name, len(values))]
    for k in range(0, len(values), per_line):
        out.append("    " + ", ".join(str(v) for v in values[k:k + per_line]) + ",")
    out.append("};")
    return "\n".join(out)


RULES_PER_GROUP = 32


def emit(rules, tokens, g, t, out_path):
    nt_index = g["nt_index"]
    lines = [
        "// Generated by tools/gen_sql_parser.py from the SQL grammar. Do not edit.",
        '#include "sql/parser/parser/parser_tables.hpp"',
        '#include "sql/parser/parser/rule_actions.hpp"',
        "",
        "namespace quorl::parser {",
        "namespace {",
        "",
        c_array("kAction", "uint16_t", t["action"]),
        c_array("kLookahead", "uint16_t", t["lookahead"]),
        c_array("kShiftOffset", "uint16_t", t["shift_ofst"]),
        c_array("kReduceOffset", "int16_t", t["reduce_ofst"]),
        c_array("kDefault", "uint16_t", t["default"]),
        c_array("kRuleLhs", "uint16_t", [nt_index[r.lhs] for r in rules]),
        c_array("kRuleLength", "int8_t", [-len(r.rhs) for r in rules]),
        "",
        "}  // namespace",
        "",
        "const ParserTables& parser_tables() {",
        "  static const ParserTables tables{",
        "      kAction, kLookahead, kShiftOffset, kReduceOffset, kDefault, kRuleLhs, kRuleLength,",
        "      %d, %d, %d, %d, %d, %d, %d," % (len(t["action"]), len(t["lookahead"]), len(t["shift_ofst"]),
                                              len(t["reduce_ofst"]), t["MAX_SHIFT"], t["MIN_SHIFTREDUCE"],
                                              t["ERROR"]),
        "      %d, %d, %d, %d, %d, %d};" % (t["ACCEPT"], t["NO_ACTION"], t["MIN_REDUCE"], t["REDUCE_COUNT"],
                                            t["NSYMBOL"], len(rules)),
        "  return tables;",
        "}",
        "",
    ]
    # The actions are split into groups of consecutive rules, one function each: the optimiser's cost grows
    # faster than the size of a function, and one switch over every rule made this the slowest file to compile.
    acted = [r for r in rules if r.action is not None]
    assert all(a.number < b.number for a, b in zip(acted, acted[1:])), "rules are numbered in order"
    groups = [acted[i:i + RULES_PER_GROUP] for i in range(0, len(acted), RULES_PER_GROUP)]
    lines += ["namespace {", ""]
    for gi, group in enumerate(groups):
        lines += [
            "[[gnu::noinline]] std::optional<ParseFailure> run_rule_action_%d(int rule, RuleFrame& F) {" % gi,
            "  [[maybe_unused]] ParseContext& C = F.context();",
            "  switch (rule) {",
        ]
        for r in group:
            lines.append("    case %d: {  // %s ::= %s" % (r.number, r.lhs, " ".join(
                s if isinstance(s, str) else "|".join(k for k, v in sorted(tokens.items(), key=lambda kv: kv[1]) if v in s)
                for s in r.rhs)))
            body = r.action.strip()
            assert body.startswith("{") and body.endswith("}")
            for bl in body[1:-1].strip("\n").split("\n"):
                lines.append("      " + bl.strip() if bl.strip() else "")
            lines.append("      break;")
            lines.append("    }")
        lines += ["    default:", "      break;", "  }", "  return std::nullopt;", "}", ""]
    lines += ["}  // namespace", "", "std::optional<ParseFailure> run_rule_action(int rule, RuleFrame& F) {"]
    for gi, group in enumerate(groups):
        lines.append("  if (rule <= %d) return run_rule_action_%d(rule, F);" % (group[-1].number, gi))
    lines += ["  return std::nullopt;", "}", "", "}  // namespace quorl::parser", ""]
    text = "\n".join(lines)
    try:
        if open(out_path, encoding="utf-8").read() == text:
            return
    except OSError:
        pass
    open(out_path, "w", encoding="utf-8").write(text)


def main():
    if len(sys.argv) != 4:
        die("usage: gen_sql_parser.py GRAMMAR TOKEN_HEADER OUT_CPP")
    tokens = read_tokens(sys.argv[2])
    rules, prec, start, expect = read_grammar(sys.argv[1], tokens)
    g = build(rules, tokens, prec, start)
    if len(g["conflicts"]) != expect:
        die("%d conflicts, the grammar expects %d:\n  %s" % (len(g["conflicts"]), expect, "\n  ".join(g["conflicts"])))
    t = compress(rules, tokens, g)
    emit(rules, tokens, g, t, sys.argv[3])


if __name__ == "__main__":
    main()
