// The instruction set, defined once. Every instruction is one line: its name (which is also its opcode,
// by position: Init is 0, RequireTreeUnread 131), the handler that runs it, and its operand fields in declared
// order. The operand structs, the opcode enumeration, the names, the debug form, the label resolution
// and the handler table are all expanded from this list, so they cannot drift apart.
//
// QUORL_VDBE_INSNS(I, F) calls I(Name, handler, fields) once per instruction, where `fields` is a run of
// F(type, name) entries (empty for Noop). Field types are single tokens (aliases from operands.hpp) so
// that they survive macro expansion.
#pragma once

// clang-format off
#define QUORL_VDBE_INSNS(I, F)                                                                              \
  I(Init, op_init, F(BranchOffset, target_pc))                                                              \
  I(Null, op_null, F(Reg, dest) F(OptReg, dest_end))                                                        \
  I(BeginSubrtn, op_null, F(Reg, dest) F(OptReg, dest_end))                                                 \
  I(NullRow, op_null_row, F(CursorId, cursor_id))                                                           \
  I(Add, op_add, F(Reg, lhs) F(Reg, rhs) F(Reg, dest))                                                      \
  I(Subtract, op_subtract, F(Reg, lhs) F(Reg, rhs) F(Reg, dest))                                            \
  I(Multiply, op_multiply, F(Reg, lhs) F(Reg, rhs) F(Reg, dest))                                            \
  I(Divide, op_divide, F(Reg, lhs) F(Reg, rhs) F(Reg, dest))                                                \
  I(Compare, op_compare, F(Reg, start_reg_a) F(Reg, start_reg_b) F(Num, count) F(OptCollation, collation)) \
  I(BitAnd, op_bit_and, F(Reg, lhs) F(Reg, rhs) F(Reg, dest))                                               \
  I(BitOr, op_bit_or, F(Reg, lhs) F(Reg, rhs) F(Reg, dest))                                                 \
  I(BitNot, op_bit_not, F(Reg, reg) F(Reg, dest))                                                           \
  I(Checkpoint, op_checkpoint, F(Word, database) F(CheckpointMode, checkpoint_mode) F(Reg, dest))          \
  I(Remainder, op_remainder, F(Reg, lhs) F(Reg, rhs) F(Reg, dest))                                          \
  I(Jump, op_jump, F(BranchOffset, target_pc_lt) F(BranchOffset, target_pc_eq) F(BranchOffset, target_pc_gt)) \
  I(Move, op_move, F(Reg, source_reg) F(Reg, dest_reg) F(Num, count))                                     \
  I(IfPos, op_if_pos, F(Reg, reg) F(BranchOffset, target_pc) F(Word, decrement_by))                         \
  I(NotNull, op_not_null, F(Reg, reg) F(BranchOffset, target_pc))                                           \
  I(Eq, op_comparison, F(Reg, lhs) F(Reg, rhs) F(BranchOffset, target_pc) F(CmpInsFlags, flags)             \
      F(OptCollation, collation))                                                                           \
  I(Ne, op_comparison, F(Reg, lhs) F(Reg, rhs) F(BranchOffset, target_pc) F(CmpInsFlags, flags)             \
      F(OptCollation, collation))                                                                           \
  I(Lt, op_comparison, F(Reg, lhs) F(Reg, rhs) F(BranchOffset, target_pc) F(CmpInsFlags, flags)             \
      F(OptCollation, collation))                                                                           \
  I(Le, op_comparison, F(Reg, lhs) F(Reg, rhs) F(BranchOffset, target_pc) F(CmpInsFlags, flags)             \
      F(OptCollation, collation))                                                                           \
  I(Gt, op_comparison, F(Reg, lhs) F(Reg, rhs) F(BranchOffset, target_pc) F(CmpInsFlags, flags)             \
      F(OptCollation, collation))                                                                           \
  I(Ge, op_comparison, F(Reg, lhs) F(Reg, rhs) F(BranchOffset, target_pc) F(CmpInsFlags, flags)             \
      F(OptCollation, collation))                                                                           \
  I(If, op_if, F(Reg, reg) F(BranchOffset, target_pc) F(Bool, jump_if_null))                                \
  I(IfNot, op_if_not, F(Reg, reg) F(BranchOffset, target_pc) F(Bool, jump_if_null))                         \
  I(OpenRead, op_open_read, F(CursorId, cursor_id) F(Word, root_page) F(Word, db))                          \
  I(VOpen, op_vopen, F(CursorId, cursor_id))                                                                \
  I(VCreate, op_vcreate, F(Reg, module_name) F(Reg, table_name) F(OptReg, args_reg))                        \
  I(VFilter, op_vfilter, F(CursorId, cursor_id) F(BranchOffset, pc_if_empty) F(Num, arg_count)              \
      F(Reg, args_reg) F(OptReg, idx_str) F(Word, idx_num))                                                 \
  I(VColumn, op_vcolumn, F(CursorId, cursor_id) F(Word, column) F(Reg, dest))                               \
  I(VUpdate, op_vupdate, F(CursorId, cursor_id) F(Num, arg_count) F(Reg, start_reg) F(U16, conflict_action)) \
  I(VNext, op_vnext, F(CursorId, cursor_id) F(BranchOffset, pc_if_next))                                    \
  I(VDestroy, op_vdestroy, F(Str, table_name) F(Word, db))                                                  \
  I(OpenPseudo, op_open_pseudo, F(CursorId, cursor_id) F(Reg, content_reg) F(Num, num_fields))            \
  I(Rewind, op_rewind, F(CursorId, cursor_id) F(BranchOffset, pc_if_empty))                                 \
  I(Last, op_last, F(CursorId, cursor_id) F(BranchOffset, pc_if_empty))                                     \
  I(Column, op_column, F(CursorId, cursor_id) F(Word, column) F(Reg, dest) F(OptValue, default_))      \
  I(TypeCheck, op_type_check, F(Reg, start_reg) F(Num, count) F(Bool, check_generated) F(TableRef, table_reference)) \
  I(MakeRecord, op_make_record, F(Reg, start_reg) F(Num, count) F(Reg, dest_reg) F(OptStr, index_name))   \
  I(ResultRow, op_result_row, F(Reg, start_reg) F(Num, count))                                            \
  I(Next, op_next, F(CursorId, cursor_id) F(BranchOffset, pc_if_next))                                      \
  I(Prev, op_prev, F(CursorId, cursor_id) F(BranchOffset, pc_if_prev))                                      \
  I(Halt, op_halt, F(Word, err_code) F(Str, description) F(HaltAction, on_error))                           \
  I(HaltIfNull, op_halt_if_null, F(Reg, target_reg) F(Str, description) F(Word, err_code)                   \
      F(HaltAction, on_error))                                                                              \
  I(Transaction, op_transaction, F(Bool, write) F(U32, schema_cookie))                                      \
  I(AutoCommit, op_auto_commit, F(Bool, auto_commit) F(Bool, rollback))                                     \
  I(Goto, op_goto, F(BranchOffset, target_pc))                                                              \
  I(Gosub, op_gosub, F(BranchOffset, target_pc) F(Reg, return_reg))                                         \
  I(Return, op_return, F(Reg, return_reg) F(Bool, can_fallthrough))                                         \
  I(Integer, op_integer, F(I64, value) F(Reg, dest))                                                        \
  I(Real, op_real, F(F64, value) F(Reg, dest))                                                              \
  I(RealAffinity, op_real_affinity, F(Reg, register_))                                                      \
  I(String8, op_string8, F(Str, value) F(Reg, dest))                                                        \
  I(Blob, op_blob, F(Bytes, value) F(Reg, dest))                                                            \
  I(RowId, op_row_id, F(CursorId, cursor_id) F(Reg, dest))                                                  \
  I(IdxRowId, op_idx_row_id, F(CursorId, cursor_id) F(Reg, dest))                                           \
  I(SeekRowid, op_seek_rowid, F(CursorId, cursor_id) F(Reg, src_reg) F(BranchOffset, target_pc))            \
  I(SeekEnd, op_seek_end, F(CursorId, cursor_id))                                                           \
  I(DeferredSeek, op_deferred_seek, F(CursorId, index_cursor_id) F(CursorId, table_cursor_id))              \
  I(SeekGE, op_seek, F(Bool, is_index) F(CursorId, cursor_id) F(Reg, start_reg) F(Num, num_regs)            \
      F(BranchOffset, target_pc) F(Bool, eq_only))                                                          \
  I(SeekGT, op_seek, F(Bool, is_index) F(CursorId, cursor_id) F(Reg, start_reg) F(Num, num_regs)            \
      F(BranchOffset, target_pc))                                                                           \
  I(IdxInsert, op_idx_insert, F(CursorId, cursor_id) F(Reg, record_reg) F(OptReg, unpacked_start)           \
      F(OptU16, unpacked_count) F(IdxInsertFlags, flags))                                                   \
  I(SeekLE, op_seek, F(Bool, is_index) F(CursorId, cursor_id) F(Reg, start_reg) F(Num, num_regs)            \
      F(BranchOffset, target_pc) F(Bool, eq_only))                                                          \
  I(SeekLT, op_seek, F(Bool, is_index) F(CursorId, cursor_id) F(Reg, start_reg) F(Num, num_regs)            \
      F(BranchOffset, target_pc))                                                                           \
  I(IdxGE, op_idx_ge, F(CursorId, cursor_id) F(Reg, start_reg) F(Num, num_regs) F(BranchOffset, target_pc)) \
  I(IdxGT, op_idx_gt, F(CursorId, cursor_id) F(Reg, start_reg) F(Num, num_regs) F(BranchOffset, target_pc)) \
  I(IdxLE, op_idx_le, F(CursorId, cursor_id) F(Reg, start_reg) F(Num, num_regs) F(BranchOffset, target_pc)) \
  I(IdxLT, op_idx_lt, F(CursorId, cursor_id) F(Reg, start_reg) F(Num, num_regs) F(BranchOffset, target_pc)) \
  I(DecrJumpZero, op_decr_jump_zero, F(Reg, reg) F(BranchOffset, target_pc))                                \
  I(AggStep, op_agg_step, F(Reg, acc_reg) F(Reg, col) F(Reg, delimiter) F(AggFunc, func) F(OptCollation, collation)) \
  I(AggFinal, op_agg_final, F(Reg, register_) F(AggFunc, func))                                             \
  I(SorterOpen, op_sorter_open, F(CursorId, cursor_id) F(Num, columns) F(SortOrderList, order)              \
      F(CollationList, collations) F(OptReg, keep_reg))                                                     \
  I(SorterInsert, op_sorter_insert, F(CursorId, cursor_id) F(Reg, record_reg))                              \
  I(SorterSort, op_sorter_sort, F(CursorId, cursor_id) F(BranchOffset, pc_if_empty))                        \
  I(SorterData, op_sorter_data, F(CursorId, cursor_id) F(Reg, dest_reg) F(CursorId, pseudo_cursor))         \
  I(SorterNext, op_sorter_next, F(CursorId, cursor_id) F(BranchOffset, pc_if_next))                         \
  I(Function, op_function, F(I32, constant_mask) F(Reg, start_reg) F(Reg, dest) F(FuncCtx, func))           \
  I(InitCoroutine, op_init_coroutine, F(Reg, yield_reg) F(BranchOffset, jump_on_definition)                 \
      F(BranchOffset, start_offset))                                                                        \
  I(EndCoroutine, op_end_coroutine, F(Reg, yield_reg))                                                      \
  I(Yield, op_yield, F(Reg, yield_reg) F(BranchOffset, end_offset))                                         \
  I(Insert, op_insert, F(CursorId, cursor) F(Reg, key_reg) F(Reg, record_reg) F(InsertFlags, flag) F(Str, table_name)) \
  I(Int64, op_int64, F(Word, _p1) F(Reg, out_reg) F(Word, _p3) F(I64, value))                               \
  I(Delete, op_delete, F(CursorId, cursor_id))                                                              \
  I(IdxDelete, op_idx_delete, F(Reg, start_reg) F(Num, num_regs) F(CursorId, cursor_id))                  \
  I(NewRowid, op_new_rowid, F(CursorId, cursor) F(Reg, rowid_reg) F(Reg, prev_largest_reg))                 \
  I(MustBeInt, op_must_be_int, F(Reg, reg))                                                                 \
  I(SoftNull, op_soft_null, F(Reg, reg))                                                                    \
  I(NoConflict, op_no_conflict, F(CursorId, cursor_id) F(BranchOffset, target_pc) F(Reg, record_reg) F(Num, num_regs)) \
  I(NotExists, op_not_exists, F(CursorId, cursor) F(Reg, rowid_reg) F(BranchOffset, target_pc))            \
  I(OffsetLimit, op_offset_limit, F(Reg, limit_reg) F(Reg, combined_reg) F(Reg, offset_reg))                \
  I(OpenWrite, op_open_write, F(CursorId, cursor_id) F(RegisterOrLiteral, root_page) F(Str, name) F(Word, db)) \
  I(Copy, op_copy, F(Reg, src_reg) F(Reg, dst_reg) F(Num, amount))                                        \
  I(CreateBtree, op_create_btree, F(Word, db) F(Reg, root) F(CreateBTreeFlags, flags))                      \
  I(Destroy, op_destroy, F(Word, root) F(Reg, former_root_reg) F(Word, is_temp))                            \
  I(DropTable, op_drop_table, F(Word, db) F(Word, _p2) F(Word, _p3) F(Str, table_name))                     \
  I(DropTrigger, op_drop_trigger, F(Str, trigger_name) F(Word, db))                                         \
  I(DropTriggersForTable, op_drop_triggers_for_table, F(Str, table_name) F(Word, db))                       \
  I(ChangeCounterSnapshot, op_change_counter_snapshot, F(Reg, reg) F(Bool, save))                           \
  I(DropIndex, op_drop_index, F(Word, db) F(IndexRef, index))                                               \
  I(Close, op_close, F(CursorId, cursor_id))                                                                \
  I(IsNull, op_is_null, F(Reg, reg) F(BranchOffset, target_pc))                                             \
  I(ParseSchema, op_parse_schema, F(Word, db) F(OptStr, where_clause) F(OptReg, rowid_floor))               \
  I(Attach, op_attach, F(Reg, path_reg) F(Reg, alias_reg))                                                  \
  I(Detach, op_detach, F(Reg, alias_reg))                                                                   \
  I(ShiftRight, op_shift_right, F(Reg, lhs) F(Reg, rhs) F(Reg, dest))                                       \
  I(ShiftLeft, op_shift_left, F(Reg, lhs) F(Reg, rhs) F(Reg, dest))                                         \
  I(Variable, op_variable, F(Word, index) F(Reg, dest))                                                     \
  I(ZeroOrNull, op_zero_or_null, F(Reg, rg1) F(Reg, rg2) F(Reg, dest))                                      \
  I(Not, op_not, F(Reg, reg) F(Reg, dest))                                                                  \
  I(Concat, op_concat, F(Reg, lhs) F(Reg, rhs) F(Reg, dest))                                                \
  I(And, op_and, F(Reg, lhs) F(Reg, rhs) F(Reg, dest))                                                      \
  I(Or, op_or, F(Reg, lhs) F(Reg, rhs) F(Reg, dest))                                                        \
  I(Noop, op_noop, )                                                                                        \
  I(PageCount, op_page_count, F(Word, db) F(Reg, dest))                                                     \
  I(ReadCookie, op_read_cookie, F(Word, db) F(Reg, dest) F(Cookie, cookie))                                 \
  I(SetCookie, op_set_cookie, F(Word, db) F(Cookie, cookie) F(I32, value) F(U16, p5))                       \
  I(OpenEphemeral, op_open_ephemeral, F(CursorId, cursor_id) F(Bool, is_table))                             \
  I(OpenAutoindex, op_open_ephemeral, F(CursorId, cursor_id))                                               \
  I(Once, op_once, F(BranchOffset, target_pc_when_reentered))                                               \
  I(Found, op_found, F(CursorId, cursor_id) F(BranchOffset, target_pc) F(Reg, record_reg) F(Num, num_regs)) \
  I(NotFound, op_found, F(CursorId, cursor_id) F(BranchOffset, target_pc) F(Reg, record_reg) F(Num, num_regs)) \
  I(Affinity, op_affinity, F(Reg, start_reg) F(Num, count) F(Str, affinities))                            \
  I(Count, op_count, F(CursorId, cursor_id) F(Reg, target_reg) F(Bool, exact))                              \
  I(IdxStat, op_idx_stat, F(CursorId, cursor_id) F(Num, num_cols) F(Reg, dest))                           \
  I(IntegrityCk, op_integrity_ck, F(Word, max_errors) F(PageList, roots) F(Reg, message_register) F(Word, db)) \
  I(Savepoint, op_savepoint, F(SavepointAction, op) F(Str, name))                                          \
  I(SorterSkip, op_sorter_skip, F(CursorId, cursor_id) F(Reg, key_reg) F(Num, key_count)                   \
      F(BranchOffset, target_pc))                                                                           \
  I(ResetOnce, op_reset_once, F(BranchOffset, first) F(BranchOffset, end))                                 \
  I(OnceUnchanged, op_once_unchanged, F(TreeList, trees) F(BranchOffset, target_pc_when_reentered))        \
  I(RangeEstimate, op_range_estimate, F(CursorId, cursor_id) F(Reg, start_reg) F(Num, num_regs)             \
      F(Bool, backwards) F(Bool, past_equal) F(Reg, dest))                                                \
  I(RequireTreeUnread, op_require_tree_unread, F(Word, db) F(PageList, roots) F(Bool, freed))
// clang-format on
