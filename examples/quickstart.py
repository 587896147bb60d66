"""The main job of meridra. Until transforms land, this shows the module and its version."""
import meridra

print(f"meridra {meridra.__version__}: {', '.join(meridra.__all__)}")
print(meridra.Coordinate(12.5, 55.7))
