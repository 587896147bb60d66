// The aspect of an azimuthal projection, chosen once from the latitude of origin.
#pragma once

namespace meridra::projections {

enum class AzimuthalMode { NPole, SPole, Equit, Obliq };

// Polar within 1e-10 of a pole (south for a negative phi0), equatorial below 1e-10, oblique otherwise.
// Projections whose boundaries differ (<= against <) decide for themselves.
AzimuthalMode azimuthal_mode(double phi0);

// The variant's name, for debug texts.
const char* azimuthal_mode_name(AzimuthalMode mode);

}  // namespace meridra::projections
