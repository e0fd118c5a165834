// PR: the generic push-relabel maximum-flow engine.
//
// PR<Nat, Tuple, EdgeMap, VertexMap, ExcessMap, EdgeSet, VertexSet> is an
// instance of 28 operations bound to those records at compile time, plus
// check_preflow, a debug check; instantiating it computes nothing. The
// engine reaches maps and sets only through the records. Maps are shared
// mutable tables, so every operation that writes a map takes its handle by
// value and hands it back: the loops move each handle through and never read
// one again after passing it on, which makes their results those of
// persistent maps.
//
// With the invariant checks on (collections/invariant_checks.hpp), every
// rational the engine stores is checked for den >= 1, and every run of gpr
// or gpr_trace ends with check_preflow on its flow table.
//
// The step rule is fixed: the least active vertex u; the least v with
// label(u) = label(v) + 1 and positive residual capacity; push
// min(excess(u), residual) on it, or relabel u to 1 + the least residual
// neighbour's label. Each step costs one unit of the budget |E|·|V|², and the
// computation fails (an empty result) when the budget is spent or a relabel
// finds no residual neighbour.
//
// Residual capacity is asymmetric on purpose: when (u, v) is an edge only its
// own capacity and flow count, even if (v, u) is an edge that carries flow.
//
// gpr_helper and gpr_helper_trace are one loop over a step observer, a
// compile-time parameter: the traced run's records each step, the untraced
// run's does nothing and compiles away, so both runs take the same steps.
#pragma once

#include <cstdint>
#include <forward_list>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "arith/overflow.hpp"
#include "arith/q.hpp"
#include "collections/folds.hpp"
#include "collections/invariant_checks.hpp"
#include "collections/types.hpp"
#include "engine/concepts.hpp"
#include "engine/network.hpp"
#include "engine/rational_order.hpp"

namespace pushrelabel {

// What the main loop tells of each step, in step order: a push from u to v
// with the tables and the active set after it, a relabel of u with the
// label table, and which of the two failures ended the run.
template <class O, class Flows, class Excesses, class Labels, class VSet>
concept StepObserver = requires(O& o, Vertex u, const Flows& f, const Excesses& e, const Labels& l,
                                const VSet& s) {
  o.on_push(u, u, f, e, s);
  o.on_relabel(u, l);
  o.on_out_of_fuel();
  o.on_relabel_failed();
};

template <EqualityRecordOf<Vertex> NatR, EqualityRecordOf<Edge> TupleR,
          MapRecordOf<Edge, Q> EdgeMapR, MapRecordOf<Vertex, Vertex> VertexMapR,
          MapRecordOf<Vertex, Q> ExcessMapR, SetRecordOf<Edge> EdgeSetR,
          SetRecordOf<Vertex> VertexSetR>
struct PR {
  using Flows = typename EdgeMapR::map_type;
  using Excesses = typename ExcessMapR::map_type;
  using Labels = typename VertexMapR::map_type;
  using VSet = typename VertexSetR::set_type;
  using ESet = typename EdgeSetR::set_type;
  template <CapacityFunction Cap>
  using NetworkOf = Network<VSet, ESet, Cap>;

  // A present result ((flows, excesses), labels).
  struct Result {
    Flows flows;
    Excesses excesses;
    Labels labels;
  };

  // The accumulator ((flows, excesses), active) of the initial saturation.
  struct Saturation {
    Flows flows;
    Excesses excesses;
    VSet active;
  };

  // Trace entries. Map fields are handles of the run's own tables, so an
  // entry read after the run shows their final contents; the vertices, the
  // label and the active set are the values of the entry's own step.
  struct Init {
    Flows flows;
    Excesses excesses;
    Labels labels;
    VSet active;
  };
  struct Push {
    Vertex u;
    Vertex v;
    Flows flows;
    Excesses excesses;
    VSet active;
  };
  struct Relabel {
    Vertex u;
    Vertex label;  // u's label right after the relabel
    Labels labels;
  };
  struct OutOfFuel {};
  struct RelabelFailed {};
  using Tr = std::variant<Init, Push, Relabel, OutOfFuel, RelabelFailed>;
  // Newest entry first.
  using Trace = std::forward_list<Tr>;

  static constexpr Vertex label_default = 0;

  // The network accessors.
  template <CapacityFunction Cap>
  [[nodiscard]] static const VSet& nodes(const NetworkOf<Cap>& g) {
    return g.nodes;
  }
  template <CapacityFunction Cap>
  [[nodiscard]] static Vertex sink(const NetworkOf<Cap>& g) {
    return g.sink;
  }
  template <CapacityFunction Cap>
  [[nodiscard]] static Vertex source(const NetworkOf<Cap>& g) {
    return g.source;
  }

  // The rational orders and the list sum.
  [[nodiscard]] static bool QLe(const Q& x, const Q& y) { return pushrelabel::QLe(x, y); }
  [[nodiscard]] static bool QLt(const Q& x, const Q& y) { return pushrelabel::QLt(x, y); }
  [[nodiscard]] static bool QInfLt(const QInf& a, const QInf& b) {
    return pushrelabel::QInfLt(a, b);
  }
  [[nodiscard]] static QLtWitness QLt_spec(const Q& x, const Q& y) {
    return pushrelabel::QLt_spec(x, y);
  }
  template <class List>
  [[nodiscard]] static Q QSumList(const List& list) {
    return pushrelabel::QSumList(list);
  }

  // The net flow into u over every vertex of the network, reduced.
  template <CapacityFunction Cap>
  [[nodiscard]] static Q excess(const NetworkOf<Cap>& g, const Flows& flows, Vertex u) {
    return qred(excess_loop(flows, u, VertexSetR::to_list(nodes(g))));
  }

  // u gives d to v, u's entry written before v's: when both are new keys of
  // one bucket, v then walks first, and so prints first among the excess
  // lines.
  [[nodiscard]] static Excesses excess_update(Excesses excesses, Vertex u, const Q& d, Vertex v) {
    excesses = ExcessMapR::update(
        q_zero, u, [&d](const Q& t) { return stored(qminus(t, d)); }, std::move(excesses));
    return ExcessMapR::update(
        q_zero, v, [&d](const Q& t) { return stored(qplus(t, d)); }, std::move(excesses));
  }

  // Capacity less flow on an edge (unreduced); otherwise the flow stored
  // under the reverse pair.
  template <CapacityFunction Cap>
  [[nodiscard]] static Q res_cap(const NetworkOf<Cap>& g, const Flows& flows, Vertex u, Vertex v) {
    if (EdgeSetR::mem(Edge{u, v}, g.edges)) {
      return qminus(g.capacity(u, v), EdgeMapR::find(q_zero, flows, Edge{u, v}));
    }
    return EdgeMapR::find(q_zero, flows, Edge{v, u});
  }

  // The network's edges whose flow is strictly below capacity.
  template <CapacityFunction Cap>
  [[nodiscard]] static ESet E(const NetworkOf<Cap>& g, const Flows& flows) {
    return EdgeSetR::filter(
        [&](const Edge& e) {
          return QLt(EdgeMapR::find(q_zero, flows, e), g.capacity(e.from, e.to));
        },
        g.edges);
  }

  // The residual network; its capacity asks res_cap over the given
  // network and flow map each time it is called.
  template <CapacityFunction Cap>
  [[nodiscard]] static auto res_net(const NetworkOf<Cap>& g, const Flows& flows) {
    auto capacity = [g, flows](Vertex a, Vertex b) { return res_cap(g, flows, a, b); };
    return NetworkOf<decltype(capacity)>{nodes(g), E(g, flows), std::move(capacity), source(g),
                                         sink(g)};
  }

  // Moves min(excess(u), res_cap(u, v)) from u to v, excess first. The
  // amount is neither reduced nor checked for sign.
  template <CapacityFunction Cap>
  [[nodiscard]] static std::pair<Flows, Excesses> push(const NetworkOf<Cap>& g, Flows flows,
                                                       Excesses excesses, Vertex u, Vertex v) {
    const Q r = res_cap(g, flows, u, v);
    const Q x = ExcessMapR::find(q_zero, excesses, u);
    const Q d = qmin(x, r);
    excesses = excess_update(std::move(excesses), u, d, v);
    if (EdgeSetR::mem(Edge{u, v}, g.edges)) {
      flows = EdgeMapR::update(
          q_zero, Edge{u, v}, [&d](const Q& t) { return stored(qplus(t, d)); }, std::move(flows));
    } else {
      flows = EdgeMapR::update(
          q_zero, Edge{v, u}, [&d](const Q& t) { return stored(qminus(t, d)); }, std::move(flows));
    }
    return {std::move(flows), std::move(excesses)};
  }

  // The first candidate of least label, acc first, then the list.
  template <class List>
  [[nodiscard]] static std::optional<Vertex> smallest_rank(const Labels& labels, const List& list,
                                                           std::optional<Vertex> acc) {
    for (const Vertex w : list) {
      if (!acc || VertexMapR::find(label_default, labels, *acc) >
                      VertexMapR::find(label_default, labels, w)) {
        acc = w;
      }
    }
    return acc;
  }

  // Among u's residual neighbours in S, the least label, then the least
  // vertex.
  template <CapacityFunction Cap>
  [[nodiscard]] static std::optional<Vertex> relabel_find(const NetworkOf<Cap>& g,
                                                          const Flows& flows, const Labels& labels,
                                                          Vertex u, const VSet& S) {
    const VSet K = VertexSetR::filter(
        [&](const Vertex& w) { return z_lt_dec(0, res_cap(g, flows, u, w).num); }, S);
    return smallest_rank(labels, VertexSetR::to_list(K), std::nullopt);
  }

  // u's label becomes 1 + the least residual neighbour's label, whether
  // or not that is higher than before; nothing when u has no residual
  // neighbour among the network's vertices.
  template <CapacityFunction Cap>
  [[nodiscard]] static std::optional<Labels> relabel(const NetworkOf<Cap>& g, const Flows& flows,
                                                     Labels labels, Vertex u) {
    const std::optional<Vertex> w = relabel_find(g, flows, labels, u, nodes(g));
    if (!w) {
      return std::nullopt;
    }
    const Vertex label =
        checked_add(VertexMapR::find(label_default, labels, *w), 1, "relabel: label + 1");
    return VertexMapR::replace(label_default, u, label, std::move(labels));
  }

  // The least w of S with label(u) = label(w) + 1 and positive residual
  // capacity from u; the residual capacity is asked only when the labels fit.
  template <CapacityFunction Cap>
  [[nodiscard]] static std::optional<Vertex> find_push_node(const NetworkOf<Cap>& g,
                                                            const Flows& flows,
                                                            const Labels& labels, Vertex u,
                                                            const VSet& S) {
    // Reading a label has no effect, so u's is read once for the whole walk.
    const Vertex lu = VertexMapR::find(label_default, labels, u);
    return VertexSetR::find_first(
        [&](const Vertex& w) {
          const Vertex lw = VertexMapR::find(label_default, labels, w);
          // Exact integer equality lu = lw + 1, without overflow: lw + 1 is
          // formed only below the largest label.
          return lw != std::numeric_limits<Vertex>::max() && lu == lw + 1 &&
                 z_lt_dec(0, res_cap(g, flows, u, w).num);
        },
        S);
  }

  // v is active: neither the sink (asked first) nor the source, with
  // positive excess.
  template <CapacityFunction Cap>
  [[nodiscard]] static bool has_excess_not_sink(const NetworkOf<Cap>& g, const Excesses& excesses,
                                                Vertex v) {
    if (NatR::eqb(v, sink(g))) {
      return false;
    }
    if (NatR::eqb(v, source(g))) {
      return false;
    }
    return z_lt_dec(0, ExcessMapR::find(q_zero, excesses, v).num);
  }

  // The main loop from any state; the observer of an untraced run does
  // nothing.
  template <CapacityFunction Cap>
  [[nodiscard]] static std::optional<Result> gpr_helper(const NetworkOf<Cap>& g, Flows flows,
                                                        Excesses excesses, Labels labels,
                                                        VSet active, std::int64_t fuel) {
    Unobserved unobserved;
    return loop(g, std::move(flows), std::move(excesses), std::move(labels), std::move(active),
                fuel, unobserved);
  }

  // Saturates one source edge (u, w): its flow, then u's excess, then w's.
  // New keys of one bucket walk newest first, so this order decides whether
  // the source or a head that shares its bucket prints first among the
  // excess lines. Each update asks c(u, w) itself: three calls per edge, which
  // a capacity function that counts its calls can tell.
  template <CapacityFunction Cap>
  [[nodiscard]] static Saturation initial_push_step(const NetworkOf<Cap>& g, Saturation acc,
                                                    const Edge& e) {
    const Vertex u = e.from;
    const Vertex w = e.to;
    acc.flows = EdgeMapR::update(
        q_zero, e, [&](const Q& x) { return stored(qplus(x, g.capacity(u, w))); },
        std::move(acc.flows));
    acc.excesses = ExcessMapR::update(
        q_zero, u, [&](const Q& x) { return stored(qminus(x, g.capacity(u, w))); },
        std::move(acc.excesses));
    acc.excesses = ExcessMapR::update(
        q_zero, w, [&](const Q& x) { return stored(qplus(x, g.capacity(u, w))); },
        std::move(acc.excesses));
    if (has_excess_not_sink(g, acc.excesses, w)) {
      acc.active = VertexSetR::add(w, acc.active);
    }
    return acc;
  }

  // Saturates every edge leaving the source, in ascending order of its
  // head, into fresh tables.
  template <CapacityFunction Cap>
  [[nodiscard]] static Saturation initial_push(const NetworkOf<Cap>& g) {
    const Vertex s = source(g);
    const auto source_edges = EdgeSetR::to_list(
        EdgeSetR::filter([s](const Edge& e) { return NatR::eqb(s, e.from); }, g.edges));
    return fold_left(
        [&g](Saturation acc, const Edge& e) { return initial_push_step(g, std::move(acc), e); },
        source_edges,
        Saturation{EdgeMapR::empty(q_zero), ExcessMapR::empty(q_zero), VSet(VertexSetR::empty)});
  }

  // A whole computation.
  template <CapacityFunction Cap>
  [[nodiscard]] static std::optional<Result> gpr(const NetworkOf<Cap>& g) {
    return checked_run(g, start(g), [&g](Start&& st) {
      return gpr_helper(g, std::move(st.sat.flows), std::move(st.sat.excesses),
                        std::move(st.labels), std::move(st.sat.active), st.fuel);
    });
  }

  // The net flow into u over the listed vertices (each counted as often
  // as listed), not reduced.
  template <class List>
  [[nodiscard]] static Q excess_loop(const Flows& flows, Vertex u, const List& list) {
    std::vector<Q> out;
    std::vector<Q> in;
    for (const Vertex w : list) {
      out.push_back(EdgeMapR::find(q_zero, flows, Edge{u, w}));
      in.push_back(EdgeMapR::find(q_zero, flows, Edge{w, u}));
    }
    return qminus(QSumList(in), QSumList(out));
  }

  // Case analysis of a trace entry; the cases come in declaration
  // order (three functions of the entries' fields, then two values).
  template <class FInit, class FPush, class FRelabel, class R>
  [[nodiscard]] static R Tr_rect(FInit&& f_init, FPush&& f_push, FRelabel&& f_relabel,
                                 R out_of_fuel, R relabel_failed, const Tr& t) {
    return std::visit(
        [&](const auto& entry) -> R {
          using Entry = std::decay_t<decltype(entry)>;
          if constexpr (std::is_same_v<Entry, Init>) {
            return f_init(entry.flows, entry.excesses, entry.labels, entry.active);
          } else if constexpr (std::is_same_v<Entry, Push>) {
            return f_push(entry.u, entry.v, entry.flows, entry.excesses, entry.active);
          } else if constexpr (std::is_same_v<Entry, Relabel>) {
            return f_relabel(entry.u, entry.label, entry.labels);
          } else if constexpr (std::is_same_v<Entry, OutOfFuel>) {
            return out_of_fuel;
          } else {
            return relabel_failed;
          }
        },
        t);
  }
  template <class FInit, class FPush, class FRelabel, class R>
  [[nodiscard]] static R Tr_rec(FInit&& f_init, FPush&& f_push, FRelabel&& f_relabel, R out_of_fuel,
                                R relabel_failed, const Tr& t) {
    return Tr_rect(std::forward<FInit>(f_init), std::forward<FPush>(f_push),
                   std::forward<FRelabel>(f_relabel), std::move(out_of_fuel),
                   std::move(relabel_failed), t);
  }

  // gpr_helper with one entry per step, added in front of `trace`.
  template <CapacityFunction Cap>
  [[nodiscard]] static std::pair<std::optional<Result>, Trace> gpr_helper_trace(
      const NetworkOf<Cap>& g, Flows flows, Excesses excesses, Labels labels, VSet active,
      std::int64_t fuel, Trace trace) {
    Recorder recorder{std::move(trace)};
    std::optional<Result> result = loop(g, std::move(flows), std::move(excesses), std::move(labels),
                                        std::move(active), fuel, recorder);
    return {std::move(result), std::move(recorder.trace)};
  }

  // The set-up of gpr, then the traced loop from [Init].
  template <CapacityFunction Cap>
  [[nodiscard]] static std::pair<std::optional<Result>, Trace> gpr_trace(const NetworkOf<Cap>& g) {
    return checked_run(g, start(g), [&g](Start&& st) {
      Trace trace;
      trace.emplace_front(Init{st.sat.flows, st.sat.excesses, st.labels, st.sat.active});
      return gpr_helper_trace(g, std::move(st.sat.flows), std::move(st.sat.excesses),
                              std::move(st.labels), std::move(st.sat.active), st.fuel,
                              std::move(trace));
    });
  }

  // Throws std::logic_error unless 0 <= flow <= c(e) for every edge e of the
  // flow table whose capacity is a rational (den >= 1) at or above 0. From
  // gpr's set-up this holds after every step: the saturation stores c(e),
  // and a push, always of a positive amount since an active vertex has
  // positive excess, adds at most c(e) less e's flow along e or takes at
  // most e's flow against it. Any other capacity bounds nothing, and a direct
  // call of gpr_helper may start from any tables, so neither is checked. The
  // table is walked as the printers walk it, and not at all through records
  // without a walk; the products are widened, so the check cannot overflow.
  template <CapacityFunction Cap>
  static void check_preflow(const NetworkOf<Cap>& g, const Flows& flows) {
    if constexpr (WalkableEdgeMap<Flows>) {
      __extension__ using Wide = __int128;
      iter(
          [&g](const Edge& e, const Q& flow) {
            const Q cap = g.capacity(e.from, e.to);
            if (cap.den < 1 || cap.num < 0) {
              return;
            }
            if (flow.num < 0 || Wide{flow.num} * cap.den > Wide{cap.num} * flow.den) {
              throw std::logic_error("preflow invariant: a flow outside [0, capacity]");
            }
          },
          flows);
    }
  }

 private:
  // The main loop, one push or relabel per unit of fuel, in constant stack
  // space; the observer hears of every step and of a failed end, after the
  // step's own record operations. The budget is looked at before the active
  // set. A negative fuel never counts down to 0 and so never runs out.
  template <CapacityFunction Cap, StepObserver<Flows, Excesses, Labels, VSet> Observer>
  [[nodiscard]] static std::optional<Result> loop(const NetworkOf<Cap>& g, Flows flows,
                                                  Excesses excesses, Labels labels, VSet active,
                                                  std::int64_t fuel, Observer& observer) {
    for (;; fuel = fuel > 0 ? fuel - 1 : fuel) {
      if (fuel == 0) {
        observer.on_out_of_fuel();
        return std::nullopt;
      }
      std::optional<std::pair<Vertex, VSet>> chosen = VertexSetR::choice(active);
      if (!chosen) {
        return Result{std::move(flows), std::move(excesses), std::move(labels)};
      }
      const Vertex u = chosen->first;
      if (const std::optional<Vertex> v = find_push_node(g, flows, labels, u, nodes(g))) {
        // Not a structured binding, which clang-tidy's analyzer follows so
        // poorly that it takes the handles' release for a garbage branch.
        std::pair<Flows, Excesses> pushed = push(g, std::move(flows), std::move(excesses), u, *v);
        const Flows& f = pushed.first;
        const Excesses& e = pushed.second;
        VSet ac1 = keep_if_active(e, u, std::move(active), std::move(chosen->second));
        const bool v_active = has_excess_not_sink(g, e, *v);
        active = v_active ? VertexSetR::add(*v, ac1) : VertexSetR::remove(*v, ac1);
        // A push is told with the set after v's addition, but the set before
        // v's removal. From gpr's set-up a v that is removed was never
        // active, so both are the set handed on; only a direct call with an
        // active set that breaks the activity rule can tell them apart.
        observer.on_push(u, *v, f, e, v_active ? active : ac1);
        flows = std::move(pushed.first);
        excesses = std::move(pushed.second);
      } else {
        std::optional<Labels> relabelled = relabel(g, flows, std::move(labels), u);
        if (!relabelled) {
          observer.on_relabel_failed();
          return std::nullopt;
        }
        labels = std::move(*relabelled);
        observer.on_relabel(u, labels);
      }
    }
  }

  // The observer of an untraced run: nothing, so that its loop does the
  // work of the steps alone.
  struct Unobserved {
    static constexpr void on_push(Vertex /*u*/, Vertex /*v*/, const Flows& /*flows*/,
                                  const Excesses& /*excesses*/, const VSet& /*active*/) {}
    static constexpr void on_relabel(Vertex /*u*/, const Labels& /*labels*/) {}
    static constexpr void on_out_of_fuel() {}
    static constexpr void on_relabel_failed() {}
  };

  // The observer of a traced run: one entry per step, added in front.
  struct Recorder {
    void on_push(Vertex u, Vertex v, const Flows& flows, const Excesses& excesses,
                 const VSet& active) {
      trace.emplace_front(Push{u, v, flows, excesses, active});
    }
    // The new label is read back from the table, after the relabel.
    void on_relabel(Vertex u, const Labels& labels) {
      trace.emplace_front(Relabel{u, VertexMapR::find(label_default, labels, u), labels});
    }
    void on_out_of_fuel() { trace.emplace_front(OutOfFuel{}); }
    void on_relabel_failed() { trace.emplace_front(RelabelFailed{}); }

    // The entries so far, newest first.
    Trace trace;
  };

  // What every value function hands to a flow or excess table: the reduced
  // value, checked (with the checks on) to keep den >= 1.
  [[nodiscard]] static Q stored(const Q& q) {
    const Q r = qred(q);
    if constexpr (invariant_checks_on) {
      check_invariant(r);
    }
    return r;
  }

  // What gpr and gpr_trace start from: the source's label n, the budget
  // m × n × n, and the saturated source edges.
  struct Start {
    Labels labels;
    std::int64_t fuel;
    Saturation sat;
  };
  template <CapacityFunction Cap>
  [[nodiscard]] static Start start(const NetworkOf<Cap>& g) {
    const std::int64_t n = VertexSetR::size(nodes(g));
    Labels labels =
        VertexMapR::replace(label_default, source(g), n, VertexMapR::empty(label_default));
    const std::int64_t m = EdgeSetR::size(g.edges);
    const std::int64_t fuel =
        checked_mul(checked_mul(m, n, "gpr: step budget"), n, "gpr: step budget");
    return {std::move(labels), fuel, initial_push(g)};
  }

  // run(start) for gpr and gpr_trace. With the checks on, the run's flow
  // table is then checked for a preflow's bounds, whichever way the run
  // ended: the table is shared, so a second handle sees its final contents.
  template <CapacityFunction Cap, class Run>
  [[nodiscard]] static auto checked_run(const NetworkOf<Cap>& g, Start st, Run&& run) {
    if constexpr (invariant_checks_on) {
      const Flows flows = st.sat.flows;
      auto out = std::forward<Run>(run)(std::move(st));
      check_preflow(g, flows);
      return out;
    } else {
      return std::forward<Run>(run)(std::move(st));
    }
  }

  // The active set after a push from u, before v is looked at: u stays while
  // its excess is positive.
  [[nodiscard]] static VSet keep_if_active(const Excesses& excesses, Vertex u, VSet active,
                                           VSet rest) {
    return z_lt_dec(0, ExcessMapR::find(q_zero, excesses, u).num) ? std::move(active)
                                                                  : std::move(rest);
  }
};

}  // namespace pushrelabel
