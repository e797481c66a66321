#pragma once
// The one list of the built-in solver step's routes (route.h), in the order
// the step reports them. The step's plan and the run's size check both take
// their routes from here.
//
// A new route: a file <name>_route.cpp defining its SolverRoute and a
// function returning it, that function declared and listed in
// route_factory.cpp, and its kind and printed name in solver_route.h/.cpp.
// The plan, the size check, the outcome and the route tests then include it.

#include <vector>

#include "engine/solver/route.h"

namespace stratovel {

// Every route, each once. The cholesky-P route also stands for the cluster
// program's ScaLAPACK factorisation: a DenseNormalSolver set on the solver
// workspace factorises Q for it (RouteOptions::DenseSolverElsewhere).
const std::vector<const SolverRoute*>& SolverRoutes();

// The listed route of that kind; null for None and PriorOnly, which are the
// step's own cases.
const SolverRoute* FindRoute(SolverRouteKind kind);

}  // namespace stratovel
