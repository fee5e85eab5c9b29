/* The shared object needs at least one source of its own; the library's code
 * comes from rastello_core. Loading it runs nothing: there is no constructor. */
