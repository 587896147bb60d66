#include "crs/factory/search_frames.hpp"

#include <algorithm>
#include <utility>

#include "common/ascii_case.hpp"
#include "crs/factory/compiled_operation.hpp"
#include "crs/factory/giving_way.hpp"
#include "crs/factory/held_back_areas.hpp"
#include "crs/factory/height_frame.hpp"
#include "crs/factory/ordering.hpp"
#include "crs/factory/pipeline_text.hpp"
#include "grids/grid_probe.hpp"

namespace meridra::crs::detail {
namespace {

void add_once(std::vector<std::string>* list, const std::string& text) {
  if (list != nullptr && std::find(list->begin(), list->end(), text) == list->end()) list->push_back(text);
}

// Once into the list, with the area of the record it held back.
void add_held_back(std::vector<std::string>* list, const std::string& text, const std::optional<std::string>& extent) {
  if (list == nullptr) return;
  add_once(list, text);
  HeldBackAreas::note(text, extent);
}

bool needs_no_file(const std::string& name) { return name.empty() || common::equals_ignore_ascii_case(name, "null"); }

// What the step reads from its grid files: the height steps heights, the horizontal grid shift offsets.
grids::GridUse grid_use(const std::string& step_text) {
  if (step_text.find("+proj=vgridshift") != std::string::npos) return grids::GridUse::Heights;
  if (step_text.find("+proj=hgridshift") != std::string::npos) return grids::GridUse::HorizontalOffsets;
  return grids::GridUse::Either;
}

void append_one(List& out, std::optional<CandidateOperation> c) {
  if (c.has_value()) out.push_back(std::move(*c));
}

}  // namespace

void MissingGrids::note(const std::string& record, const std::string& name, const std::optional<std::string>& extent) {
  ++held_back_;
  if (grids::grid_name_of_read_format(name)) {
    add_held_back(names_, name, extent);
  } else {
    // The file is read by its content: the grid converted to a format that is read and saved under the
    // name the dataset gives serves the record.
    add_held_back(refusals_,
              record + " cannot be used: its grid file \"" + name +
                  "\" is published in a format that is not read; converted to GeoTIFF, NTv2, GTX or NGS "
                  "binary and put under that name on the search path (PROJ_DATA, PROJ_LIB), it is",
              extent);
  }
}

void MissingGrids::unreadable(const std::string& record, const std::string& why,
                              const std::optional<std::string>& extent) {
  ++held_back_;
  add_held_back(refusals_, record + " cannot be used: " + why, extent);
}

void MissingGrids::refuse(const crs::DbGridTransformation& record) {
  ++held_back_;
  add_held_back(refusals_, record.name + " " + record.refusal, record.extent_code);
}

void MissingGrids::settle(crs::DatabaseLookup* lookup) {
  if (lookup == nullptr) return;
  for (const crs::DbConcatenatedOperation& record : unbuilt_) {
    for (const std::string& step : record.step_codes) {
      if (auto grid = lookup->grid_transformation_by_code(step)) {
        if (!grid->refusal.empty()) refuse(*grid);
        for (const std::string& n : grid->grids) {
          if (needs_no_file(n)) continue;
          const grids::GridFileCheck check = grids::check_grid_file(n, grid_use(grid->proj_string));
          if (check.state == grids::GridFileState::Missing) note(grid->name, n, grid->extent_code);
          if (check.state == grids::GridFileState::Unreadable) unreadable(grid->name, check.why, grid->extent_code);
        }
      }
    }
  }
  unbuilt_.clear();
}

bool grids_available(const std::vector<std::string>& names, const OperationOptions& options, MissingGrids& missing,
                     const std::string& record, const std::string& step_text,
                     const std::optional<std::string>& extent) {
  if (options.allow_missing_grids) return true;
  for (const std::string& n : names) {
    if (needs_no_file(n)) continue;
    const grids::GridFileCheck check = grids::check_grid_file(n, grid_use(step_text));
    if (check.state == grids::GridFileState::Missing) {
      missing.note(record, n, extent);
      return false;
    }
    if (check.state == grids::GridFileState::Unreadable) {
      missing.unreadable(record, check.why, extent);
      return false;
    }
  }
  return true;
}

bool grid_files_found(const std::vector<std::string>& names, const std::string& step_text) {
  for (const std::string& n : names) {
    if (!needs_no_file(n) && grids::check_grid_file(n, grid_use(step_text)).state != grids::GridFileState::Readable) {
      return false;
    }
  }
  return true;
}

Frames framed_in(Frame first, const Frames& outer) {
  Frames out{std::move(first)};
  out.insert(out.end(), outer.begin(), outer.end());
  return out;
}

Frames with_heights(const Crs& source, const Crs& target, const Frames& outer) {
  Frame heights{&source, &target, height_to_operation_steps(source), height_from_operation_steps(target)};
  if (heights.before.empty() && heights.after.empty()) return outer;
  return framed_in(std::move(heights), outer);
}

bool compile_kept(List& list, const Frames& frames, std::vector<std::string>* refusals,
                  std::size_t* file_refusals) {
  List out;
  out.reserve(list.size());
  bool refused = false;
  for (CandidateOperation& c : list) {
    bool framed = true;
    for (const Frame& f : frames) {
      auto op = prepare_operation(*f.source, *f.target, pipeline_around(f.before, c.operation.text, f.after));
      if (!op.ok()) {
        framed = false;
        break;
      }
      c.operation = std::move(op).value();
    }
    if (!framed) continue;
    // A superseded record's candidate serves only where no record nearer to current holds the point, at
    // most pairs nowhere, and one of a pair's many Helmert records or routes through WGS 84 only where it is
    // the best of them: the transformer compiles such a candidate when a point first takes it.
    if (c.superseded != 0 || c.compiled_when_chosen) {
      out.push_back(std::move(c));
      continue;
    }
    if (engine::OpStatus compiled = compile_prepared(c.operation); compiled.ok()) {
      out.push_back(std::move(c));
    } else {
      // A grid file that is there but cannot be read holds its candidate back as a missing grid does: the
      // reason is told, and no ballpark stands in for it, which would hand a compound CRS's ellipsoidal
      // height back as its gravity-related one.
      if (compiled.error().kind() != engine::OpErrorKind::FileNotFoundOrInvalid) {
        refused = true;
      } else if (file_refusals != nullptr) {
        ++*file_refusals;
      }
      add_held_back(refusals, c.name + " could not be compiled: " + compiled.error().fmt(), c.extent_code);
    }
  }
  list = std::move(out);
  return refused;
}

bool compile_kept(List& list, const Frames& frames, MissingGrids& missing) {
  std::size_t files = 0;
  const bool refused = compile_kept(list, frames, missing.refusals(), &files);
  missing.hold_back(files);
  return refused;
}

void Compiled::add(List& out, List candidates, const Frames& frames) {
  refused = compile_kept(candidates, frames, refusals) || refused;
  for (CandidateOperation& c : candidates) out.push_back(std::move(c));
}

List single(std::optional<CandidateOperation> c) {
  List out;
  append_one(out, std::move(c));
  return out;
}

List covering(List path, crs::DatabaseLookup& lookup) {
  List out;
  std::vector<std::optional<GeoBox>> kept;
  for (CandidateOperation& c : path) {
    const std::optional<GeoBox> box = candidate_box(c, &lookup);
    bool covered = false;
    for (std::size_t k = 0; k < kept.size() && !covered; ++k) {
      // One that gives way to the later one where that holds the point does not stand for it, nor does a
      // route through WGS 84, which runs only where its two records are those its datums take there.
      covered = (!kept[k].has_value() || (box.has_value() && box_contains(*kept[k], *box))) &&
                !gives_way(out[k], c) && out[k].hub_route.legs == nullptr;
    }
    if (covered) continue;
    kept.push_back(box);
    out.push_back(std::move(c));
  }
  return out;
}

const Crs& horizontal_part(const Crs& crs) {
  const CompoundCrs* c = crs.as_compound();
  if (c == nullptr || c->components.empty()) return crs;
  return c->components.front();
}

}  // namespace meridra::crs::detail
