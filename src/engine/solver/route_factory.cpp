#include "engine/solver/route_factory.h"

namespace stratovel {

// Each defined in its own file (<name>_route.cpp). A new route: its file, a
// line here and one in the list below.
const SolverRoute& SparsePRoute();
const SolverRoute& WoodburyNRoute();
const SolverRoute& CholeskyPRoute();
const SolverRoute& EigenRoute();

const std::vector<const SolverRoute*>& SolverRoutes() {
  static const std::vector<const SolverRoute*> routes{
      &SparsePRoute(),
      &WoodburyNRoute(),
      &CholeskyPRoute(),
      &EigenRoute(),
  };
  return routes;
}

const SolverRoute* FindRoute(SolverRouteKind kind) {
  for (const SolverRoute* route : SolverRoutes())
    if (route->Kind() == kind) return route;
  return nullptr;
}

}  // namespace stratovel
