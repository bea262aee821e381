// No include guard: read at the top of every catalogue table, so that an includer defines only
// the rows it needs.
#ifndef CATALOGUE_GROUP
#define CATALOGUE_GROUP(Name)
#endif
#ifndef CATALOGUE_MESSAGE
#define CATALOGUE_MESSAGE(Name, Trigger, ...)
#endif
// A message whose send operation takes the sender's network id instead of the component's own;
// an includer that does not tell the two apart sees an ordinary message.
#ifndef CATALOGUE_MESSAGE_FROM_SENDER
#define CATALOGUE_MESSAGE_FROM_SENDER CATALOGUE_MESSAGE
#endif
#ifndef CATALOGUE_DESCRIPTION
#define CATALOGUE_DESCRIPTION(Message, Part, Text)
#endif
#ifndef CATALOGUE_LOG_TEMPLATE
#define CATALOGUE_LOG_TEMPLATE(Message, Text)
#endif
