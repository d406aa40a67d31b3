"""Local stand-in for the Lumenharbor web API (account API, platform API, web site).

The stand-in serves HTTPS on 127.0.0.1 only, with a throwaway CA kept in its state
directory, so that the client can run end to end on a machine without the real service.
"""
