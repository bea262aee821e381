// No include guard: read at the end of every catalogue table, so the next includer starts clean.
#undef CATALOGUE_GROUP
#undef CATALOGUE_MESSAGE
#undef CATALOGUE_MESSAGE_FROM_SENDER
#undef CATALOGUE_DESCRIPTION
#undef CATALOGUE_LOG_TEMPLATE
