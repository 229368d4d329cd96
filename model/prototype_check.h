// Compile-time check of each function the generated model calls against its
// registry entry: the number of parameters and the kind of pointer each one
// takes.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace zelmodel {

// Compile-time check of each called function against its registry entry: the
// number of parameters and the kind of pointer each one takes.
template <class F> struct Decl;
template <class R, class... A> struct Decl<R (*)(A...)> {
    static constexpr int arity = sizeof...(A);
    using Args = std::tuple<A...>;
};
template <class T> constexpr bool fits(char kind) {
    using P = std::remove_cv_t<std::remove_pointer_t<T>>;
    switch (kind) {
    case 'd': return std::is_pointer_v<T> && std::is_same_v<P, double>;   // reals, variables, states, time
    case 'i': return std::is_pointer_v<T> && std::is_same_v<P, int>;      // instance, integers, flag, sizes
    case 't': return std::is_pointer_v<T> && std::is_same_v<P, char*>;    // texts
    case 'p': return std::is_pointer_v<T> && std::is_same_v<P, void*>;    // pointer store
    default: return std::is_pointer_v<T>;                                 // null: any address
    }
}
template <class F, std::size_t... I>
constexpr bool kindsFit(const char* kinds, std::index_sequence<I...>) {
    return (fits<std::tuple_element_t<I, typename Decl<F>::Args>>(kinds[I]) && ...);
}
template <auto f> constexpr bool declared(int arity, const char* kinds) {
    using F = decltype(f);
    return Decl<F>::arity == arity && kindsFit<F>(kinds, std::make_index_sequence<Decl<F>::arity>{});
}

}  // namespace zelmodel
