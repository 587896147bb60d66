// The datum names answer every key as the plain reading of their rules does: the datums whose own name or
// alias has the key, else those with a name of the key and "v1", the ensemble alone where one of them is
// one, in code order; for many datums sharing names and keys that begin alike.
#include "db/datum_names.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "crs/datum_name_key.hpp"

namespace meridra::db {
namespace {

struct Datum {
  std::string code;
  std::vector<std::string> names;
  bool ensemble;
};

std::set<std::string> keys_of(const Datum& d) {
  std::set<std::string> out;
  for (const std::string& name : d.names) out.insert(crs::datum_name_key(name));
  return out;
}

// The rules read plainly, over every datum.
std::vector<std::string> plain_named(const std::vector<Datum>& datums, const std::string& key) {
  std::vector<const Datum*> own, derived;
  for (const Datum& d : datums) {
    const std::set<std::string> keys = keys_of(d);
    if (!key.empty() && keys.count(key)) own.push_back(&d);
    if (!key.empty() && keys.count(key + "v1")) derived.push_back(&d);
  }
  const std::vector<const Datum*>& pool = own.empty() ? derived : own;
  const auto ensembles = std::count_if(pool.begin(), pool.end(), [](const Datum* d) { return d->ensemble; });
  std::vector<std::string> out;
  for (const Datum* d : pool) {
    if (ensembles != 1 || d->ensemble) out.push_back(d->code);
  }
  std::sort(out.begin(), out.end(), [](const std::string& x, const std::string& y) {
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  });
  return out;
}

TEST(DatumNames, AnswersAsThePlainRulesDo) {
  std::vector<Datum> datums;
  for (int n = 1; n <= 400; ++n) {
    Datum d{std::to_string(n), {"Alpha " + std::to_string(n % 90)}, n % 7 == 0};
    if (n % 9 == 0) d.names.push_back("Beta " + std::to_string(n % 11) + " v1");
    if (n % 13 == 0) d.names.push_back("Beta " + std::to_string(n % 11));
    if (n % 17 == 0) d.names.push_back("Gamma " + std::to_string(n % 5) + "v1");
    datums.push_back(std::move(d));
  }
  DatumNames names;
  std::set<std::string> asked = {"", "alpha", "beta", "gamma", "alpha1v", "nosuch"};
  for (const Datum& d : datums) {
    names.add(d.code, d.names, d.ensemble);
    for (const std::string& key : keys_of(d)) {
      asked.insert(key);
      asked.insert(key.substr(0, key.size() - 1));
      if (key.ends_with("v1")) asked.insert(key.substr(0, key.size() - 2));
    }
  }
  names.finish();
  std::size_t answered = 0;
  for (const std::string& key : asked) {
    std::vector<std::string> got;
    for (std::uint32_t datum : names.named(key)) got.push_back(names.code(datum));
    EXPECT_EQ(got, plain_named(datums, key)) << key;
    answered += !got.empty();
  }
  EXPECT_GT(answered, 100u);
}

}  // namespace
}  // namespace meridra::db
