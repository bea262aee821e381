#pragma once

// FARBIDDER_FOR_EACH_PART(macro, (Name, Type), (Name, Type), ...) expands to macro(Name, Type)
// for every part in order, and to nothing for a message without parts. The EXPAND levels give
// the rescans the recursion needs: 64, far more parts than any message has.
#define FARBIDDER_PP_PARENS ()
#define FARBIDDER_PP_EXPAND(...)                                                                   \
    FARBIDDER_PP_EXPAND3(                                                                          \
        FARBIDDER_PP_EXPAND3(FARBIDDER_PP_EXPAND3(FARBIDDER_PP_EXPAND3(__VA_ARGS__))))
#define FARBIDDER_PP_EXPAND3(...)                                                                  \
    FARBIDDER_PP_EXPAND2(                                                                          \
        FARBIDDER_PP_EXPAND2(FARBIDDER_PP_EXPAND2(FARBIDDER_PP_EXPAND2(__VA_ARGS__))))
#define FARBIDDER_PP_EXPAND2(...)                                                                  \
    FARBIDDER_PP_EXPAND1(                                                                          \
        FARBIDDER_PP_EXPAND1(FARBIDDER_PP_EXPAND1(FARBIDDER_PP_EXPAND1(__VA_ARGS__))))
#define FARBIDDER_PP_EXPAND1(...) __VA_ARGS__

#define FARBIDDER_FOR_EACH_PART(macro, ...)                                                        \
    __VA_OPT__(FARBIDDER_PP_EXPAND(FARBIDDER_PP_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define FARBIDDER_PP_FOR_EACH_STEP(macro, part, ...)                                               \
    macro part __VA_OPT__(FARBIDDER_PP_FOR_EACH_AGAIN FARBIDDER_PP_PARENS(macro, __VA_ARGS__))
#define FARBIDDER_PP_FOR_EACH_AGAIN() FARBIDDER_PP_FOR_EACH_STEP
