// No include guard: read at the top of every catalogue table, so that an includer defines only
// the rows it needs.
#ifndef CATALOGUE_GROUP
#define CATALOGUE_GROUP(Name)
#endif
#ifndef CATALOGUE_MESSAGE
#define CATALOGUE_MESSAGE(Name, Trigger, ...)
#endif
#ifndef CATALOGUE_DESCRIPTION
#define CATALOGUE_DESCRIPTION(Message, Part, Text)
#endif
#ifndef CATALOGUE_LOG_TEMPLATE
#define CATALOGUE_LOG_TEMPLATE(Message, Text)
#endif
