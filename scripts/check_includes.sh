#!/usr/bin/env bash
# The include rules that keep the layers of design.md true: calls and includes go downward only. Each rule
# is one grep that must print nothing; the script prints every offending line and fails when any does.
set -uo pipefail
cd "$(dirname "$0")/../src"

failed=0
# rule WHAT DIR PATTERN [ALLOWED]: no file under DIR includes a path that starts with PATTERN, except the
# paths that are exactly ALLOWED (both extended regular expressions).
# With FILES set to a glob, only the files of that name are looked at (the headers, say); with EXCEPT set to
# globs, files of those names are not, and with EXCEPT_DIRS set to folder names, neither are those folders.
rule() {
  local what=$1 dir=$2 pattern=$3 allowed=${4:-}
  [[ -e $dir ]] || return 0
  local found files=(--include='*.hpp' --include='*.cpp' --include='*.h')
  [[ -n ${FILES:-} ]] && files=(--include="$FILES")
  local skip
  for skip in ${EXCEPT:-}; do files+=(--exclude="$skip"); done
  for skip in ${EXCEPT_DIRS:-}; do files+=(--exclude-dir="$skip"); done
  found=$(grep -rnE "${files[@]}" "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($pattern)" "$dir")
  if [[ -n $found && -n $allowed ]]; then
    found=$(grep -vE ":[[:space:]]*#[[:space:]]*include[[:space:]]*\"($allowed)\"" <<<"$found")
  fi
  if [[ -n $found ]]; then
    echo "include rule broken: $what"
    echo "$found"
    failed=1
  fi
}

# no_loop WHAT DIR: no file under DIR includes, directly or through others of DIR, a file that includes
# it back, a header and its .cpp counting as one (their path without the extension). In a folder whose
# files stand in no named order the includes themselves set it, and the one that closes a loop is the
# one that runs upward. Every loop is printed with its include lines.
no_loop() {
  local what=$1 dir=$2
  [[ -e $dir ]] || return 0
  local edges
  edges=$(grep -rnE --include='*.hpp' --include='*.cpp' --include='*.h' \
      "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$dir/" "$dir" |
    sed -E 's|^([^:]*)\.[a-z]+:[0-9]+:[^"]*"([^"]*)\.[a-z]+".*|\1 \2|' | awk '$1 != $2')
  report_loops "$what" print_loop "$edges"
}

# no_folder_loop WHAT: the top folders of src/, each taken whole, include one another in no loop. Every loop
# is printed with the include lines that cross between its folders.
no_folder_loop() {
  local what=$1 edges
  edges=$(grep -rnE --include='*.hpp' --include='*.cpp' --include='*.h' \
      "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"[^\"/]+/" . |
    sed -nE 's|^\./([^/:]+)/[^"]*"([^/"]+)/.*|\1 \2|p' | awk '$1 != $2 && !seen[$0]++')
  report_loops "$what" print_folder_loop "$edges"
}

# report_loops WHAT PRINT EDGES: the loops of the graph EDGES (a "from to" pair a line), each handed to
# the function PRINT with its members; any loop breaks the rule WHAT.
report_loops() {
  local what=$1 print=$2 edges=$3
  [[ -n $edges ]] || return 0
  if ! command -v tsort >/dev/null; then
    echo "include rule not checked: $what (tsort, of coreutils, is missing)"
    failed=1
    return 0
  fi
  # tsort names each loop it finds on its error output, one member a line after a line that says so.
  local loops
  loops=$(tsort <<<"$edges" 2>&1 >/dev/null | sed -nE 's/^tsort: //p')
  [[ -n $loops ]] || return 0
  echo "include rule broken: $what"
  local members=() line
  while IFS= read -r line; do
    if [[ $line == *"input contains a loop"* ]]; then
      ((${#members[@]})) && "$print" "${members[@]}"
      members=()
    else
      members+=("$line")
    fi
  done <<<"$loops"
  ((${#members[@]})) && "$print" "${members[@]}"
  failed=1
}

# The include lines by which the files of these folders include files of another of them.
print_folder_loop() {
  local alternatives
  alternatives=$(IFS='|'; echo "$*")
  echo "  a loop of ${*}:"
  local folder
  for folder in "$@"; do
    grep -rnE --include='*.hpp' --include='*.cpp' --include='*.h' \
      "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($alternatives)/" "$folder" |
      grep -vE "\"$folder/" | sed 's/^/    /'
  done
}

# The include lines by which the files of these units include one another.
print_loop() {
  local alternatives
  alternatives=$(IFS='|'; echo "$*")
  echo "  a loop of ${*}:"
  local unit
  for unit in "$@"; do
    grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($alternatives)\.[a-z]+\"" \
      "$unit".hpp "$unit".cpp "$unit".h 2>/dev/null | grep -vE "\"$unit\.[a-z]+\"" | sed 's/^/    /'
  done
}

# The coordinate library: engine/ (the kernel: core/ and geodesic/) is what the projections,
# transformations and grids build on; the compiler (PROJ text to pipelines) sits above them.
rule "engine/ never includes projections/, transformations/, grids/, the compiler or the layers above" \
  engine 'projections/|transformations/|grids/|compiler/|crs/|transformer/|db/|python/'
for dir in projections transformations grids compression; do
  rule "$dir/ never includes the compiler or the layers above it" \
    "$dir" 'compiler/|crs/|transformer/|db/|python/'
done
rule "compiler/ never includes crs/, transformer/, db/ or python/" compiler 'crs/|transformer/|db/|python/'
rule "crs/ never includes transformer/, db/ or python/" crs 'transformer/|db/|python/'
# In crs/ the model, the PROJ-string reader and writer and the bound-CRS folding stand under the WKT reader
# and writers of crs/wkt/, which build on them; crs_text, which chooses the reader a text goes to, stands
# above both.
EXCEPT='crs_text.cpp' EXCEPT_DIRS='wkt factory' rule \
  "crs/ under the WKT folder never includes crs/wkt/ (only crs_text, the reader dispatch, stands above it)" \
  crs 'crs/wkt/'
EXCEPT='crs_text.cpp' rule "nothing in crs/ includes crs_text, the dispatch above every reader" crs 'crs/crs_text\.hpp'
rule "transformer/ never includes db/ or python/: the CRS database's lookup is handed in from above" \
  transformer 'db/|python/'
# The Python face stands on transformer/ and crs/ (and opens the database through db/): every point goes
# through the facade, so of the kernel it names only the value types a point and its error travel in.
rule "python/ never includes the compiler, the operation layers or engine/ beyond its value types" \
  python 'compiler/|projections/|transformations/|grids/|compression/|engine/' \
  'engine/core/(coord|op_error)\.hpp'
rule "db/ never includes transformer/ or python/" db 'transformer/|python/'
rule "db/ includes nothing of sql/core: it reaches SQL through sql/compat" db 'sql/core/'
FILES='*.hpp' rule "sql/compat's headers hand on nothing of sql/core: they declare the engine types they name" \
  sql/compat 'sql/core/'

# The SQL engine: parser -> translate -> vdbe -> storage -> io, with schema/ and types/ serving beside.
rule "sql/parser knows nothing of sql/core" sql/parser 'sql/core/'
rule "the lexer and the tree never include the parser" sql/parser/lexer 'sql/parser/parser/'
rule "the lexer and the tree never include the parser" sql/parser/ast 'sql/parser/parser/'
rule "storage/ never includes schema/, vdbe/ or translate/" sql/core/storage 'sql/core/(schema|vdbe|translate)/'
rule "types/ never includes parser/, ext/ or schema/" sql/core/types 'sql/parser/|sql/core/(ext|schema)/'
rule "vdbe/ never includes translate/" sql/core/vdbe 'sql/core/translate/'
rule "translate/ reaches storage only through vdbe/" sql/core/translate 'sql/core/storage/'
# Translation is cut by stage. From the bottom: plan/ (the plan's records and what is read off them), the
# planner, expression code, the optimizer, trigger bodies, the row-writing helpers of write/, the emitter,
# the EXPLAIN QUERY PLAN text; then the statement translators: statements/ (SELECT, transactions, ATTACH,
# ANALYZE), pragma/, dml/ (UPDATE, DELETE), insert/, ddl/ (ALTER TABLE rewrites rows through UPDATE, CREATE
# TABLE ... AS through INSERT's column mapping); the entry and its dispatcher (translate.hpp) on top, and
# extension_lookup.hpp, the caller's registry as translation reads it, under everything. A stage includes
# only the stages below it. The two recursions of the language, a SELECT inside an expression and
# statements inside a trigger body, are declared at the lower stage (expr/expression_subquery.hpp,
# trigger/nested_statement.hpp) and defined at the upper one.
translate_stages=(plan planner expr optimizer trigger write emitter display statements pragma dml insert ddl)
translate_entry='translate\.hpp|explain_statement\.hpp|parameter_numbering\.hpp'
for ((i = 0; i < ${#translate_stages[@]}; i++)); do
  above=$(IFS='|'; echo "${translate_stages[*]:i+1}")
  rule "translate/${translate_stages[i]} includes no stage above it" "sql/core/translate/${translate_stages[i]}" \
    "sql/core/translate/(${above:+($above)/|}$translate_entry)"
done
for dir in sql/core/translate/*/; do
  [[ -d $dir ]] || continue
  stage=$(basename "$dir")
  if [[ " ${translate_stages[*]} " != *" $stage "* ]]; then
    echo "include rule broken: translate/$stage has no place among the stages"
    failed=1
  fi
done
rule "translate/plan includes no other translate/ folder" sql/core/translate/plan \
  'sql/core/translate/([^p]|p[^l]|pl[^a]|pla[^n]|plan[^/])'
rule "translate/write never includes the per-statement folders" sql/core/translate/write \
  'sql/core/translate/(insert|dml|ddl|statements|pragma)/'
rule "translate/expr never includes the emitter" sql/core/translate/expr 'sql/core/translate/emitter/'
rule "extension_lookup.hpp stands under every translate/ stage" sql/core/translate/extension_lookup.hpp \
  'sql/core/translate/([^e]|e[^x])'
rule "abi/ (the records of the extension interface) stands on nothing of the engine" sql/core/abi 'sql/(parser|extensions|compat)/|sql/core/([^a]|a[^b]|ab[^i])'
# The extensions are built on ext/ and registered from above the engine's API (the CRS database access,
# the shell): nothing in the engine names them.
rule "sql/core never includes sql/extensions/" sql/core 'sql/extensions/'
rule "sql/core never includes the coordinate library" sql 'engine/|projections/|transformations/|grids/|crs/|transformer/|db/|python/'


# Within every folder the files stand in an order of their own (in crs/ the name tables under the projection
# builder, the readers and writers, identification and the factory; in the SQL engine the stages above),
# and no include closes a loop among them: each top folder is checked with all its subfolders, and the
# top folders themselves include one another in no loop, so no loop of files can cross two of them.
for dir in */; do
  dir=${dir%/}
  no_loop "no include in $dir/ runs upward: none closes a loop of its files" "$dir"
done
no_folder_loop "no include runs upward between the folders of src/: none closes a loop of folders"

exit $failed
