// Every projection keyword the engine has, and what each needs besides a figure to set up at all (a
// second standard parallel, a height, a path): the texts of the sweeps over every projection.
#pragma once

#include <map>
#include <string>

namespace meridra::crs::testing {

// One string of keywords separated by single spaces, to be split on whitespace. Adjacent literals
// are joined with nothing between them, so each line but the last ends in a space: without it,
// "webmerc" and "patterson" would fuse into one unknown keyword.
inline const std::string kProjectionKeywords =
    "cc cea eqc tcc utm cass gall merc mill ocea tcea omerc times tmerc comill etmerc somerc tobmerc webmerc "
    "patterson aea lcc bipc ccon eqdc lcca leac poly bonne rpoly euler murd1 murd2 murd3 pconic tissot vitk1 "
    "krovak mod_krovak col_urban ups laea aeqd gnom geos airy wag7 stere ortho nsper tpers rouss sterea hammer "
    "aitoff wintri oea moll sinu eck1 eck2 eck3 eck4 eck5 eck6 wag1 wag2 wag3 wag4 wag5 wag6 kav5 kav7 urm5 "
    "urmfps fouc fouc_s foucaut foucaut_s nell nell_h robin putp1 putp2 putp3 putp3p putp4p putp5 putp5p putp6 "
    "putp6p wink1 wink2 weren boggs collg crast denoy fahey loxim hatano mbtfpp mbtfpq mbtfps mbt_s mbt_fps "
    "qua_aut eqearth gn_sinu natearth natearth2 larr lask nicol gins8 vandg vandg2 vandg3 vandg4 august calcofi "
    "bertin1953 bacon apian ortel gs48 alsk gs50 mil_os lee_os guyou peirce_q adams_ws1 adams_ws2 adams_hemi "
    "lagrng nzmg tpeqd chamb labrd ob_tran gstmerc spilhaus s2 qsc isea healpix rhealpix airocean igh igh_o "
    "goode imoll imoll_o imw_p misrsom lsat som sch";

// Maps a bare keyword, without "+proj=", to the extra parameters as PROJ text. The values have no
// leading space, so a text built from "+proj=lsat" needs one before "+lsat=3 +path=100". A keyword
// that needs nothing more, such as "tmerc", has no entry: look it up with find(), since at() would
// throw.
inline const std::map<std::string, std::string>& projection_needs() {
  // Built on the first call and shared by later ones. If a key is listed twice, the map keeps the
  // first entry and silently ignores the second. The conics' parallels 20 and 50 are neither equal
  // nor opposite: a pair like 20 and -20 would flatten the cone into a cylinder.
  static const std::map<std::string, std::string> needs = {
      {"ocea", "+lat_1=20 +lon_1=-5 +lat_2=50 +lon_2=25"}, {"omerc", "+lat_0=30 +lonc=12 +alpha=35"},
      {"aea", "+lat_1=20 +lat_2=50"}, {"lcc", "+lat_1=20 +lat_2=50"}, {"eqdc", "+lat_1=20 +lat_2=50"},
      {"ccon", "+lat_1=40"}, {"lcca", "+lat_0=40"}, {"bonne", "+lat_1=40"}, {"euler", "+lat_1=20 +lat_2=50"},
      {"murd1", "+lat_1=20 +lat_2=50"}, {"murd2", "+lat_1=20 +lat_2=50"}, {"murd3", "+lat_1=20 +lat_2=50"},
      {"pconic", "+lat_1=20 +lat_2=50"}, {"tissot", "+lat_1=20 +lat_2=50"}, {"vitk1", "+lat_1=20 +lat_2=50"},
      {"geos", "+h=35785831"}, {"nsper", "+h=3000000"}, {"tpers", "+h=3000000"}, {"oea", "+n=1 +m=2"},
      {"urm5", "+n=0.8 +q=1.8 +alpha=20"}, {"urmfps", "+n=0.5"}, {"gn_sinu", "+n=2 +m=3"},
      {"tpeqd", "+lat_1=20 +lon_1=-5 +lat_2=50 +lon_2=25"},
      {"chamb", "+lat_1=20 +lon_1=-5 +lat_2=50 +lon_2=25 +lat_3=-10 +lon_3=30"}, {"labrd", "+lat_0=-20 +azi=20"},
      {"ob_tran", "+o_proj=merc +o_lat_p=30"}, {"imw_p", "+lat_1=20 +lat_2=50"}, {"misrsom", "+path=100"},
      {"lsat", "+lsat=3 +path=100"}, {"som", "+inc_angle=98 +ps_rev=0.06 +asc_lon=100"},
      {"sch", "+plat_0=40 +plon_0=5 +phdg_0=30"},
  };
  // The reference stays valid until static objects are destroyed at exit.
  return needs;
}

}  // namespace meridra::crs::testing
