// The outside services' install function: the analytics, attribution, social SDK and ad
// mediation helpers with their start-up steps, and the ad wrappers.
#pragma once

namespace td {

void InstallServicesComponents();

}  // namespace td
