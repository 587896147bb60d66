// Structured tracing and logging facade. The module installs no collector and no logger, so every record
// compiles to nothing; the macros keep the span names and targets in the code, where they document the
// engine's road (prepare, query, translate, emit_query, move_to, balance ...).
#pragma once

#define QUORL_TRACE_SPAN(name) ((void)0)
#define QUORL_TRACE_EVENT(level, target, message) ((void)0)
#define QUORL_LOG(level, target, message) ((void)0)
#define MERIDRA_TRACE_EVENT(level, target, message) ((void)0)
